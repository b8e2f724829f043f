#pragma once

#include <QDialog>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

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

    // How long a keyring operation may take before it counts as unanswered.
    // (The keyring may first ask the user to unlock it.)
    static constexpr int kEsperaLlaveroMs = 60000;

private:
    static QString clave(const QString &servidor, const QString &login);
    std::optional<QString> leerLlavero(const QString &clave);
    bool grabarLlavero(const QString &clave, const QString &contrasena);

    QHash<QString, QString> m_memoria;
    // Accounts whose keyring entry was refused by the server this run.
    QSet<QString> m_llaveroRechazado;
};

} // namespace pulsara
