#include "security/Contrasenas.h"

#include "platform/MessageBoxes.h"
#include "shell/Colores.h"
#include "shell/Controles.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <memory>
#include <tuple>
#include <qt6keychain/keychain.h>

namespace pulsara
{

namespace
{

// Each account has an entry of its own in the keyring, labelled "Pulsara: usuario@servidor" so
// the user can tell it in the keyring's window (the label is the service's name there).
QString servicio(const QString &cuenta)
{
    return QStringLiteral("Pulsara: ") + cuenta;
}

// Where earlier versions kept every account, under the label "Pulsara" alone.
const QString kServicioAntiguo = QStringLiteral("Pulsara");

// Says, while a keyring job is waited for, that the program waits for the keyring.
using AvisoEspera = std::function<void(bool esperando)>;

// Runs a keyring job to its end in a local event loop, at most kEsperaLlaveroMs. The job
// deletes itself when it finishes, even after the wait was given up. Nothing when the keyring
// did not answer in time.
std::optional<QKeychain::Error> esperar(QKeychain::Job *job, const AvisoEspera &aviso)
{
    struct Fin {
        bool hecho = false;
        QKeychain::Error error = QKeychain::NoError;
    };
    const auto fin = std::make_shared<Fin>();
    QEventLoop bucle;
    QPointer<QEventLoop> guardia(&bucle);
    QObject::connect(job, &QKeychain::Job::finished, job, [fin, guardia](QKeychain::Job *j) {
        fin->hecho = true;
        fin->error = j->error();
        if (guardia)
            guardia->quit();
    });
    job->setAutoDelete(true);
    // Never a plain-text copy where no keyring answers.
    job->setInsecureFallback(false);
    job->start();
    if (!fin->hecho) {
        aviso(true);
        QTimer::singleShot(Contrasenas::kEsperaLlaveroMs, &bucle, &QEventLoop::quit);
        bucle.exec();
        aviso(false);
    }
    if (!fin->hecho)
        return std::nullopt;
    return fin->error;
}

bool bien(const std::optional<QKeychain::Error> &error)
{
    return error == QKeychain::NoError;
}

// Reads the password of the account kept under the service; the error too when there is one.
std::pair<std::optional<QKeychain::Error>, QString>
leer(const QString &servicio, const QString &cuenta, const AvisoEspera &aviso)
{
    auto *job = new QKeychain::ReadPasswordJob(servicio);
    job->setKey(cuenta);
    // The job is gone once it finished: take the text in its own signal.
    auto texto = std::make_shared<QString>();
    QObject::connect(job, &QKeychain::Job::finished, job, [texto](QKeychain::Job *j) {
        if (j->error() == QKeychain::NoError)
            *texto = static_cast<QKeychain::ReadPasswordJob *>(j)->textData();
    });
    const std::optional<QKeychain::Error> error = esperar(job, aviso);
    return {error, *texto};
}

std::optional<QKeychain::Error> grabar(const QString &servicio, const QString &cuenta,
                                       const QString &contrasena, const AvisoEspera &aviso)
{
    auto *job = new QKeychain::WritePasswordJob(servicio);
    job->setKey(cuenta);
    job->setTextData(contrasena);
    return esperar(job, aviso);
}

std::optional<QKeychain::Error> borrar(const QString &servicio, const QString &cuenta,
                                       const AvisoEspera &aviso)
{
    auto *job = new QKeychain::DeletePasswordJob(servicio);
    job->setKey(cuenta);
    return esperar(job, aviso);
}

} // namespace

DialogoContrasena::DialogoContrasena(QWidget *parent, const QString &login, const QString &servidor,
                                     qint32 color)
    : QDialog(parent)
{
    controles::dialogo(this, "VContrasena", QStringLiteral("Contraseña"));
    setModal(true);
    colores::pintarFondo(this, color);

    Label1 = controles::etiqueta(
        this, "Label1", QStringLiteral("Contraseña de %1 en %2").arg(login, servidor), 16, 12);
    // A very long login or server name is cut in the middle rather than widen the window.
    constexpr int kMaximo = 560;
    if (Label1->width() > kMaximo) {
        Label1->setText(Label1->fontMetrics().elidedText(Label1->text(), Qt::ElideMiddle, kMaximo));
        Label1->adjustSize();
    }
    Clave = new QLineEdit(this);
    Clave->setObjectName(QStringLiteral("Clave"));
    Clave->setEchoMode(QLineEdit::Password);
    Label1->setBuddy(Clave);

    auto boton = [this](const char *nombre, const QString &texto, QStyle::StandardPixmap icono) {
        auto *b = new QPushButton(QApplication::style()->standardIcon(icono), texto, this);
        b->setObjectName(QLatin1String(nombre));
        controles::negrita(b);
        return b;
    };
    BitBtn1 = boton("BitBtn1", QStringLiteral("Aceptar"), QStyle::SP_DialogOkButton);
    BitBtn2 = boton("BitBtn2", QStringLiteral("Cancelar"), QStyle::SP_DialogCancelButton);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // The field takes the width of the text above it, at least the settings' box width.
    const int ancho = std::max(242, Label1->width());
    Clave->setGeometry(16, 30, ancho, 21);
    const int centro = 16 + ancho / 2;
    BitBtn1->setGeometry(centro - 85, 62, 81, 25);
    BitBtn2->setGeometry(centro + 4, 62, 81, 25);
    setFixedSize(ancho + 32, 96);
    Clave->setFocus();
}

QString DialogoContrasena::tomarClave()
{
    const QString clave = Clave->text();
    Clave->clear();
    return clave;
}

Contrasenas::Contrasenas(QObject *parent) : QObject(parent) {}

QString Contrasenas::clave(const QString &servidor, const QString &login)
{
    return login + QLatin1Char('@') + servidor;
}

AvisoEspera Contrasenas::avisoEspera()
{
    return [this](bool esperando) { emit estado(esperando ? kEsperandoLlavero : QString()); };
}

void Contrasenas::anotarRespuesta(const std::optional<QKeychain::Error> &error)
{
    // Not waited for again in this run.
    if (!error)
        m_llaveroMudo = true;
}

std::optional<QString> Contrasenas::leerLlavero(const QString &cuenta)
{
    if (m_llaveroMudo)
        return std::nullopt;
    auto [error, texto] = leer(servicio(cuenta), cuenta, avisoEspera());
    anotarRespuesta(error);
    if (error == QKeychain::EntryNotFound) {
        // A password kept by an earlier version moves to the account's own entry.
        std::tie(error, texto) = leer(kServicioAntiguo, cuenta, avisoEspera());
        anotarRespuesta(error);
        if (bien(error) && !texto.isEmpty() && grabarLlavero(cuenta, texto))
            borrar(kServicioAntiguo, cuenta, avisoEspera());
    }
    if (!bien(error) || texto.isEmpty())
        return std::nullopt;
    return texto;
}

bool Contrasenas::grabarLlavero(const QString &cuenta, const QString &contrasena)
{
    if (m_llaveroMudo)
        return false;
    const auto error = grabar(servicio(cuenta), cuenta, contrasena, avisoEspera());
    anotarRespuesta(error);
    return bien(error);
}

void Contrasenas::quitarDelLlavero(const QString &servidor, const QString &login)
{
    const QString cuenta = clave(servidor, login);
    // An earlier version's entry goes too, or the next read would bring it back; a keyring that
    // did not answer is not waited for twice.
    if (m_llaveroMudo)
        return;
    const auto error = borrar(servicio(cuenta), cuenta, avisoEspera());
    anotarRespuesta(error);
    if (error)
        borrar(kServicioAntiguo, cuenta, avisoEspera());
}

std::optional<QString> Contrasenas::obtener(QWidget *ventana, qint32 color, const QString &servidor,
                                            const QString &login, bool recordar)
{
    const QString cuenta = clave(servidor, login);
    if (m_memoria.contains(cuenta))
        return m_memoria.value(cuenta);
    if (recordar && !m_llaveroRechazado.contains(cuenta)) {
        if (const std::optional<QString> guardada = leerLlavero(cuenta)) {
            m_memoria.insert(cuenta, *guardada);
            return guardada;
        }
    }
    DialogoContrasena dialogo(ventana, login, servidor, color);
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString contrasena = dialogo.tomarClave();
    m_memoria.insert(cuenta, contrasena);
    if (recordar && grabarLlavero(cuenta, contrasena))
        m_llaveroRechazado.remove(cuenta);
    else if (recordar && m_llaveroMudo)
        boxes::notice(ventana, kNoGuardada);
    return contrasena;
}

bool Contrasenas::poner(const QString &servidor, const QString &login, const QString &contrasena,
                        bool recordar)
{
    const QString cuenta = clave(servidor, login);
    m_memoria.insert(cuenta, contrasena);
    if (!recordar)
        return true;
    if (!grabarLlavero(cuenta, contrasena))
        return false;
    m_llaveroRechazado.remove(cuenta);
    return true;
}

void Contrasenas::rechazada(const QString &servidor, const QString &login)
{
    const QString cuenta = clave(servidor, login);
    m_memoria.remove(cuenta);
    m_llaveroRechazado.insert(cuenta);
}

} // namespace pulsara
