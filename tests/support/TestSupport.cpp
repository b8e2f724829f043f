#include "TestSupport.h"

#include "app/Programa.h"
#include "platform/Timing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace pulsara::test
{

namespace
{

BoxSeen describe(QMessageBox *box)
{
    BoxSeen s;
    s.seen = true;
    s.text = box->text();
    s.title = box->windowTitle();
    s.icon = box->icon();
    s.buttons = box->standardButtons();
    if (auto *def = box->defaultButton())
        s.defaultButton = box->standardButton(def);
    return s;
}

} // namespace

void answerNextBox(QObject *context, BoxSeen &seen, QMessageBox::StandardButton answer)
{
    auto *timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, context, [timer, &seen, answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        seen = describe(box);
        if (QAbstractButton *b = box->button(answer))
            b->click();
        else
            box->reject();
    });
    timer->start();
}

BoxAnswerer::BoxAnswerer(QMessageBox::StandardButton answer) : m_answer(answer)
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::poll);
    m_timer.start();
}

void BoxAnswerer::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    seen.append(describe(box));
    if (QAbstractButton *b = box->button(m_answer))
        b->click();
    else
        box->reject();
}

void onNextModal(QObject *context, std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, context, [timer, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

void prepareApplication(double timingScale)
{
    QStandardPaths::setTestModeEnabled(true);
    timing::setScale(timingScale);
    Programa::prepararAplicacion();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    m_signal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    m_before = qint64(limit.rlim_cur);
    limit.rlim_cur = rlim_t(bytes);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        qFatal("cannot limit the file size");
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_before);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_signal);
}

void prepararCorreo(Programa &programa, const QString &servidor)
{
    programa.modulos.Timer.stop();
    SmtpClient::Timeouts t;
    t.connectMs = 5000;
    t.replyMs = 5000;
    t.quitMs = 1000;
    programa.modulos.SMTP.setTimeouts(t);
    Estado &e = programa.principal.estado();
    e.servidor = servidor;
    e.usuario = QStringLiteral("pulsara");
    e.nombre_remitente = QStringLiteral("José Núñez");
    e.correo_remitente = QStringLiteral("jose@example.org");
}

} // namespace pulsara::test
