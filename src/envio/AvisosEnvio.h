#pragma once

#include <QString>
#include <optional>

namespace pulsara
{

// What a send shows the user, as the main window shows it. The send decides what to tell;
// the window only shows it.
class AvisosEnvio
{
public:
    enum class Icono { Ninguno, Informacion, Error };

    // A notice: the application's title as caption, no icon, one OK button.
    virtual void aviso(const QString &texto) = 0;
    // A box with its own caption and icon, one OK button.
    virtual void caja(const QString &texto, const QString &titulo, Icono icono) = 0;
    // A text in a panel of the status bar: 0 on the left, 1 on the right.
    virtual void panel(int indice, const QString &texto) = 0;
    // The tray icon moves while messages go.
    virtual void animar(bool activo) = 0;

protected:
    ~AvisosEnvio() = default;
};

// The mail login's password, as the main window gets it (memory, keyring or the
// "Contraseña" dialog).
class ClavesCorreo
{
public:
    // Nothing when the user cancelled.
    virtual std::optional<QString> clave(const QString &servidor, const QString &login,
                                         bool recordar) = 0;
    // The server refused it: it is forgotten, so the next send asks again.
    virtual void claveRechazada(const QString &servidor, const QString &login) = 0;

protected:
    ~ClavesCorreo() = default;
};

} // namespace pulsara
