#pragma once

#include <QDialog>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <qt6keychain/keychain.h>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pulsara
{

// The small modal dialog "Contraseña": one password field, "Aceptar" and "Cancelar".
class DialogoContrasena : public QDialog
{
    Q_OBJECT
public:
    DialogoContrasena(QWidget *parent, const QString &login, const QString &servidor, qint32 color);

    // The password typed, taken out of the box: the box is left empty.
    QString tomarClave();

private:
    // Controls; tests find them by their object names.
    QLabel *Label1;
    QLineEdit *Clave;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
};

// The password of the mail login. It lives in memory for the run and, when the user asks so,
// in the desktop's keyring (the secret service, through QtKeychain), in an entry of its own
// labelled "Pulsara: usuario@servidor"; it is never written to a file, the log or any output.
class Contrasenas : public QObject
{
    Q_OBJECT
public:
    explicit Contrasenas(QObject *parent = nullptr);

    // The password of login at servidor: from memory, else from the keyring when recordar
    // holds, else asked for once in the "Contraseña" dialog. Nothing when the user cancels.
    std::optional<QString> obtener(QWidget *ventana, qint32 color, const QString &servidor,
                                   const QString &login, bool recordar);
    // A password typed in the settings: kept in memory, and in the keyring when recordar holds.
    // False when the keyring could not take it (it stays in memory).
    bool poner(const QString &servidor, const QString &login, const QString &contrasena,
               bool recordar);
    // The server refused the password: it is forgotten, so the next send asks again.
    void rechazada(const QString &servidor, const QString &login);
    // Removes it from the keyring (memory keeps it for this run).
    void quitarDelLlavero(const QString &servidor, const QString &login);

    // How long a keyring operation may take before it counts as unanswered. A keyring that
    // does not answer (one installed but never set up may sit on its own prompt) is not
    // asked again in this run: the password is asked for in the program's own dialog and
    // kept in memory only, and the user is told so.
    static constexpr int kEsperaLlaveroMs = 5000;
    static inline const QString kEsperandoLlavero =
        QStringLiteral("Esperando al llavero del escritorio...");
    static inline const QString kNoGuardada =
        QStringLiteral("El llavero del escritorio no responde: la contraseña no se ha guardado "
                       "en él. Se recordará hasta que salgas del programa.");

signals:
    // A text for the status bar while the keyring is waited for; empty when the wait ends.
    void estado(const QString &texto);

private:
    std::function<void(bool)> avisoEspera();
    void anotarRespuesta(const std::optional<QKeychain::Error> &error);
    static QString clave(const QString &servidor, const QString &login);
    std::optional<QString> leerLlavero(const QString &clave);
    bool grabarLlavero(const QString &clave, const QString &contrasena);

    QHash<QString, QString> m_memoria;
    // Accounts whose keyring entry was refused by the server this run.
    QSet<QString> m_llaveroRechazado;
    // The keyring did not answer in time this run.
    bool m_llaveroMudo = false;
};

} // namespace pulsara
