#pragma once

#include "core/Mensaje.h"

#include <QString>

namespace pulsara
{

// The state the whole program shares: the mail account, the message in hand, the
// characters still free in the compose box, and whether the user has chosen to quit
// while a connection was open. The main window owns it and hands it by reference to
// the windows that need it.
struct Estado {
    QString servidor;
    QString usuario;
    QString nombre_remitente;
    QString correo_remitente;
    TMensaje actual;
    qint32 restantes = 0;
    bool saliendo = false;
};

} // namespace pulsara
