#pragma once

#include "app/TVModulos.h"
#include "app/TVPrincipal.h"
#include "phonebook/TVLista.h"
#include "security/Contrasenas.h"

#include <memory>

namespace pulsara
{

// The program's three windows, made in their order: the main window, the data module,
// then the hidden phone book window, this one when it is first needed.
class Programa
{
public:
    // Application-wide look and keys: the font every window is laid out for, Qt's own texts
    // in Spanish, Enter pressing the focused button.
    static void prepararAplicacion();

    // The data files are looked for in the given folder; messages go where the options say
    // (their defaults are the program's own).
    explicit Programa(const QString &carpeta = QStringLiteral("."),
                      OpcionesEnvio envio = OpcionesEnvio());
    ~Programa();
    // Shows the main window centred on the screen; its tray icon follows as soon as the
    // window is on its way, and then the scheduled messages start to be watched. Asked to
    // start in the tray, the window stays hidden where there is a tray to bring it back.
    void mostrar(bool enBandeja = false);

    // The mail login's password, for this run: the main window asks it, and so does the
    // dialog "Conexión segura".
    Contrasenas contrasenas;
    TVPrincipal principal;
    TVModulos modulos;

private:
    std::unique_ptr<TVLista> m_lista;
};

} // namespace pulsara
