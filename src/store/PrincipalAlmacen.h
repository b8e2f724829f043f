#pragma once

#include <QString>

namespace pulsara
{

// What the stored-messages window asks of the main window, which implements it.
class PrincipalAlmacen
{
public:
    // The windows' background colour, as the settings file keeps it.
    virtual qint32 color() const = 0;
    // The sender's address, which sets how long a message may be.
    virtual QString correoRemitente() const = 0;
    // The path of a data file.
    virtual QString rutaDe(const QString &fichero) const = 0;
    // The count of stored messages the main window keeps.
    virtual qint32 cuentaAlmacenados() const = 0;
    virtual void ponerAlmacenados(qint32 cuenta) = 0;
    // Sets the three commands that send the store.
    virtual void ponerEnvioAlmacenado(bool activo) = 0;
    // Turns off the toolbar button and the menu item that send the store; the tray menu's
    // item stays as it is.
    virtual void apagarEnvioAlmacenado() = 0;

protected:
    ~PrincipalAlmacen() = default;
};

} // namespace pulsara
