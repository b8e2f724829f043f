// The main window's store commands: storing the message in hand, sending the whole store
// in one batch, and opening the stored-messages window.
#include "app/TVPrincipal.h"

#include "app/TVModulos.h"
#include "platform/Files.h"
#include "platform/MessageBoxes.h"
#include "platform/TextEdits.h"
#include "platform/Timing.h"
#include "shell/TrayIcon.h"
#include "store/Almacen.h"
#include "store/EnvioAlmacenados.h"
#include "store/TVEmensajes.h"

#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace pulsara
{

namespace
{

const QString kInformacion = QStringLiteral("Información del Programa.");

} // namespace

void TVPrincipal::AlmacenarClick()
{
    avisoAirtel();
    // A send may be waiting on the server with the message in hand; storing lends it
    // for a moment and gives it back.
    const TMensaje enMano = m_estado.actual;
    const auto devolver = qScopeGuard([&] {
        if (m_enviando)
            m_estado.actual = enMano;
    });
    if (!contruir())
        return;
    almacen::anadir(rutaDe(almacen::kFichero), m_estado.actual, almacenados);
    setPanel(0, QStringLiteral("Tienes %1 mensaje(s) almacenado(s).").arg(almacenados));
    ponerEnvioAlmacenado(true);
    Memo1->clear();
}

void TVPrincipal::Boton3Click()
{
    if (m_enviando) {
        boxes::notice(this, kEnvioEnCurso);
        return;
    }
    // The stored-messages window holds the store in memory and writes it back when it
    // closes; a batch under it would be undone.
    if (findChild<TVEmensajes *>()) {
        boxes::notice(this, kEnvioEnCurso);
        return;
    }
    const QString ruta = rutaDe(almacen::kFichero);
    if (!fileExists(ruta)) {
        boxes::show(this, QStringLiteral("No hay mensajes almacenados"), kInformacion,
                    QMessageBox::Information);
        return;
    }
    const QScopedValueRollback<bool> enviando(m_enviando, true);
    const QScopedValueRollback<bool> lote(m_enviandoLote, true);
    m_modulos->Timer.stop();
    // The batch goes by the same route and steps as a single message.
    const std::unique_ptr<Ruta> via = rutas().rutaAlmacen();
    EnvioMensaje mensajes = this->envio();
    // However the batch ends, the rotation and the still icon come back and no connection
    // is left open.
    ponerEnCurso(via.get());
    const auto fin = qScopeGuard([this, &via] {
        ponerEnCurso(nullptr);
        if (via->abierta()) {
            try {
                via->cerrar();
            } catch (...) {
            }
        }
        m_modulos->Timer.start();
        icono->setAnimated(false);
    });
    EnvioAlmacenados envio(ruta, rutaDe(almacen::kTemporal));
    envio.comprobar();
    via->abrir();
    if (!via->abierta())
        return;
    icono->setAnimated(true);
    // What went wrong along the way is told once, when the batch is over.
    const auto avisar = [&] {
        if (!envio.aviso().isEmpty())
            boxes::notice(this, envio.aviso());
    };

    EnvioAlmacenados::Pasos pasos;
    pasos.conectado = [&via] { return via->abierta(); };
    // The message handed over when the connection went: the server may have taken it
    // without the program seeing its answer.
    bool enVuelo = false;
    pasos.enviar = [this, &via, &enVuelo](const TMensaje &m) {
        m_estado.actual = m;
        const Entrega entrega = via->entregar(m);
        enVuelo = !entrega.aceptada && !via->abierta();
        // A connection that went is told once, when the batch is over.
        if (!enVuelo && !entrega.texto.isEmpty())
            aviso(entrega.texto);
        return entrega.aceptada;
    };
    pasos.registrar = [this, &mensajes](const TMensaje &m) {
        m_estado.actual = m;
        mensajes.grabar_log(m);
    };
    pasos.esperar = [](int ms) { timing::pause(ms); };
    pasos.progreso = [this](int n, int total) {
        setPanel(1, QStringLiteral("Enviado %1 de %2").arg(n).arg(total));
    };
    pasos.saliendo = [this] { return m_estado.saliendo; };
    pasos.cortar = [&via] { via->cerrar(); };

    if (!envio.enviar(pasos)) {
        // The connection went, the user stopped the batch or is quitting: what did not go
        // stays stored.
        almacenados = envio.terminar(false);
        if (!m_estado.saliendo)
            avisoCorte(via->textoCorte(), enVuelo, almacenados);
        avisar();
        return;
    }
    const int noEnviados = envio.noEnviados();
    setPanel(1, noEnviados == 0 ? QStringLiteral("Mensajes Enviados")
                                : QStringLiteral("Mensajes no enviados: %1").arg(noEnviados));
    via->cerrar();
    almacenados = envio.terminar(true);
    timing::pause(timing::kPauseAfterBatchMs);
    setPanel(1, QString());
    // A message stored during the wait keeps the commands on.
    if (almacenados == 0)
        ponerEnvioAlmacenado(false);
    avisar();
}

void TVPrincipal::avisoCorte(const QString &corte, bool enVuelo, int quedan)
{
    const bool detenido = m_detenido;
    QString texto =
        detenido ? QStringLiteral("Has detenido el envío de los mensajes almacenados.") : corte;
    texto += QStringLiteral(" Mensajes no enviados: %1.").arg(quedan);
    if (enVuelo)
        texto += QStringLiteral(" El mensaje que se estaba enviando puede haber llegado; sigue "
                                "almacenado y se enviará otra vez en el próximo envío.");
    if (detenido)
        setPanel(0, QStringLiteral("Envío detenido"));
    aviso(texto);
}

void TVPrincipal::MEdicionClick()
{
    // The window would rewrite the store under the batch.
    if (m_enviandoLote) {
        boxes::notice(this, kEnvioEnCurso);
        return;
    }
    if (almacenados <= 0) {
        boxes::show(this, QStringLiteral("No tienes mensajes almacenados"), kInformacion,
                    QMessageBox::Information);
        return;
    }
    QPointer<TVEmensajes> ventana = new TVEmensajes(*this, this);
    if (ventana->cargado())
        ventana->exec();
    delete ventana;
}

} // namespace pulsara
