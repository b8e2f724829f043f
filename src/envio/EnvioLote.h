#pragma once

#include "platform/Timing.h"

#include <QString>

namespace pulsara
{

class AvisosEnvio;
class EnvioAlmacenados;
class PrincipalAlmacen;
class Ruta;
struct Estado;

// Sending the whole store in one batch, without any window: the records of "almacen.txt" one
// after another over one route, by the same steps as a single message (see EnvioMensaje), a
// pause between messages and one after the batch. What the user is to see goes through the
// notices; the count of stored messages and the commands that send the store are the main
// window's, kept up to date through its store interface. The progress on the disk is the
// store's own (see store/EnvioAlmacenados.h and store/Lote.h).
class EnvioLote
{
public:
    // The notices; the main window's store (its data files and its count); the shared
    // state, whose message in hand is the one that goes and whose quit ends the batch after
    // it; the scale of the pauses.
    EnvioLote(AvisosEnvio &avisos, PrincipalAlmacen &principal, Estado &estado,
              timing::Scale tiempos = timing::Scale());

    // Sends the store by the route, which the batch opens and leaves closed however it ends.
    // A batch already running is left alone: a second one is refused with a notice. A store
    // that cannot be sent (it may not be written, it is damaged) throws pulsara::Error with
    // the text for the user before anything goes; a store step failing on the way throws
    // IoError, with what the route took marked in the store.
    void enviar(Ruta &ruta);
    bool enCurso() const { return m_ruta != nullptr; }
    // Stops the batch that runs, at once: the route is cut without waiting for it, the pause
    // it is in ends, and what did not go stays stored. Nothing when no batch runs.
    void detener();
    // The user is quitting: the pause the batch is in, and any later one, ends at once. The
    // shared state says whether the batch ends after the message in hand.
    void salir();

private:
    void enviarAbierta(Ruta &ruta, EnvioAlmacenados &envio);
    // Tells how a batch that stopped early ended: stopped by the user, or cut (`corte`, the
    // route's own words for it), how many messages stayed stored, and whether the one in
    // flight may have arrived.
    void avisoCorte(const QString &corte, bool enVuelo, int quedan);

    AvisosEnvio &m_avisos;
    PrincipalAlmacen &m_principal;
    Estado &m_estado;
    timing::Scale m_tiempos;
    // The route of the batch that runs.
    Ruta *m_ruta = nullptr;
    // The user stopped it.
    bool m_detenido = false;
    // The pauses of the batch that runs.
    timing::Interrupt m_espera;
};

} // namespace pulsara
