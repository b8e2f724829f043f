#include "envio/EnvioLote.h"

#include "core/Estado.h"
#include "core/RegistroEnvios.h"
#include "envio/AvisosEnvio.h"
#include "envio/EnvioMensaje.h"
#include "envio/Ruta.h"
#include "store/Almacen.h"
#include "store/EnvioAlmacenados.h"
#include "store/PrincipalAlmacen.h"

#include <QScopeGuard>

namespace pulsara
{

EnvioLote::EnvioLote(AvisosEnvio &avisos, PrincipalAlmacen &principal, Estado &estado,
                     timing::Scale tiempos)
    : m_avisos(avisos), m_principal(principal), m_estado(estado), m_tiempos(tiempos)
{
}

void EnvioLote::detener()
{
    if (!m_ruta || m_detenido)
        return;
    m_detenido = true;
    m_espera.interrupt();
    m_ruta->detener();
}

void EnvioLote::salir()
{
    if (m_ruta)
        m_espera.interrupt();
}

void EnvioLote::enviar(Ruta &ruta)
{
    if (m_ruta) {
        m_avisos.aviso(EnvioMensaje::kEnvioEnCurso);
        return;
    }
    m_ruta = &ruta;
    m_detenido = false;
    m_espera = timing::Interrupt();
    // However the batch ends, the tray icon is still and no connection is left open.
    const auto fin = qScopeGuard([this, &ruta] {
        m_ruta = nullptr;
        if (ruta.abierta()) {
            try {
                ruta.cerrar();
            } catch (...) {
            }
        }
        m_avisos.animar(false);
    });
    EnvioAlmacenados envio(m_principal.rutaDe(almacen::kFichero),
                           m_principal.rutaDe(almacen::kTemporal));
    envio.comprobar();
    ruta.abrir();
    if (!ruta.abierta()) {
        // Stopped while it connected: said as a single send says it.
        if (m_detenido)
            m_avisos.panel(0, QStringLiteral("Envío detenido"));
        return;
    }
    m_avisos.animar(true);
    enviarAbierta(ruta, envio);
    // What went wrong along the way is told once, when the batch is over.
    if (!envio.aviso().isEmpty())
        m_avisos.aviso(envio.aviso());
}

void EnvioLote::enviarAbierta(Ruta &ruta, EnvioAlmacenados &envio)
{
    EnvioMensaje mensajes(m_avisos, m_principal.rutaDe(registro::kFichero));
    EnvioAlmacenados::Pasos pasos;
    pasos.conectado = [&ruta] { return ruta.abierta(); };
    // The message handed over when the connection went: the server may have taken it
    // without the program seeing its answer.
    bool enVuelo = false;
    pasos.enviar = [this, &ruta, &enVuelo](const TMensaje &m) {
        m_estado.actual = m;
        const Entrega entrega = ruta.entregar(m);
        const bool cortada = !entrega.aceptada && !ruta.abierta();
        enVuelo = cortada && entrega.puedeHaberLlegado.value_or(true);
        // A connection that went is told once, when the batch is over, in the route's words
        // for it.
        if (!cortada && !entrega.texto.isEmpty())
            m_avisos.aviso(entrega.texto);
        return entrega.aceptada;
    };
    pasos.registrar = [this, &mensajes](const TMensaje &m) {
        m_estado.actual = m;
        mensajes.grabar_log(m);
    };
    pasos.esperar = [this](int ms) { m_tiempos.pause(ms, &m_espera); };
    pasos.progreso = [this](int n, int total) {
        m_avisos.panel(1, QStringLiteral("Enviado %1 de %2").arg(n).arg(total));
    };
    pasos.saliendo = [this] { return m_estado.saliendo; };
    pasos.cortar = [&ruta] { ruta.cerrar(); };

    if (!envio.enviar(pasos)) {
        // The connection went, the user stopped the batch or is quitting: what did not go
        // stays stored.
        m_principal.ponerAlmacenados(envio.terminar(false));
        if (!m_estado.saliendo)
            avisoCorte(ruta.textoCorte(), enVuelo, m_principal.cuentaAlmacenados());
        return;
    }
    const int noEnviados = envio.noEnviados();
    m_avisos.panel(1, noEnviados == 0 ? QStringLiteral("Mensajes Enviados")
                                      : QStringLiteral("Mensajes no enviados: %1").arg(noEnviados));
    ruta.cerrar();
    m_principal.ponerAlmacenados(envio.terminar(true));
    m_tiempos.pause(timing::kPauseAfterBatchMs, &m_espera);
    m_avisos.panel(1, QString());
    // A message stored during the wait keeps the commands on.
    if (m_principal.cuentaAlmacenados() == 0)
        m_principal.ponerEnvioAlmacenado(false);
}

void EnvioLote::avisoCorte(const QString &corte, bool enVuelo, int quedan)
{
    QString texto =
        m_detenido ? QStringLiteral("Has detenido el envío de los mensajes almacenados.") : corte;
    texto += QStringLiteral(" Mensajes no enviados: %1.").arg(quedan);
    if (enVuelo)
        texto += QStringLiteral(" El mensaje que se estaba enviando puede haber llegado; sigue "
                                "almacenado y se enviará otra vez en el próximo envío.");
    if (m_detenido)
        m_avisos.panel(0, QStringLiteral("Envío detenido"));
    m_avisos.aviso(texto);
}

} // namespace pulsara
