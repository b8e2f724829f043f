#pragma once

#include <QtGlobal>

namespace pulsara
{

class Listin;
class TVLista;
struct TEntrada;

// What the phone book windows ask of the main window, which implements it.
class PrincipalListin
{
public:
    // The windows' background colour, as the settings file keeps it.
    virtual qint32 color() const = 0;
    // The phone book the program holds.
    virtual Listin &listin() = 0;
    // The hidden phone book window, made the first time it is asked for.
    virtual TVLista *listaOculta() const = 0;
    // Puts an entry into the compose panel as the recipient of the message in hand: its
    // destination, its operator and its name for the status bar.
    virtual void ponerEnComposicion(const TEntrada &entrada) = 0;

protected:
    ~PrincipalListin() = default;
};

} // namespace pulsara
