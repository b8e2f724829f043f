/*
 * Helpers that let a test drive modal dialogs by checking the active modal widget every 5 ms.
 * answerNextBox and onNextModal each start a timer parented to the given context, which stops and
 * deletes itself at the first modal it acts on. BoxAnswerer keeps its own timer running for as
 * long as it lives and answers every box it finds. Each answered box is copied into a BoxSeen
 * first, then the requested button is clicked, or the box is rejected when it has no such button.
 * The rest is program-wide set-up and a ready mail account.
 */
#include "TestSupport.h"

#include "app/Programa.h"

#include <QPushButton>

namespace pulsara::test
{

namespace
{

// defaultButton stays NoButton when the box has no default; standardButton maps the default's
// QPushButton back to its enum value.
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
    // The context owns the timer, so it goes with the context if no box ever shows; `seen` is held
    // by reference and must outlive both.
    auto *timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, context, [timer, &seen, answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before answering so only this box is handled; deleteLater because this runs
        // inside the timer's own timeout.
        timer->stop();
        timer->deleteLater();
        seen = describe(box);
        // A box without the requested button is still closed by rejecting it, so the action that
        // opened it can return.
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
    // A box that is not yet visible is left for a later tick.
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
        // Unlike answerNextBox, any modal widget qualifies here, not only a QMessageBox, once it
        // is visible.
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

void prepareApplication()
{
    prepareCoreApplication();
    Programa::prepararAplicacion();
}

void prepararCorreo(Programa &programa, const QString &servidor)
{
    // The program's Timer is stopped before the account is set, then every field goes straight
    // into the main window's Estado.
    programa.modulos.Timer.stop();
    Estado &e = programa.principal.estado();
    e.servidor = servidor;
    e.usuario = QStringLiteral("pulsara");
    e.nombre_remitente = QStringLiteral("José Núñez");
    e.correo_remitente = QStringLiteral("jose@example.org");
}

} // namespace pulsara::test
