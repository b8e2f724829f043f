// The main window's store commands: storing the message in hand, sending the whole store
// in one batch, and opening the stored-messages window.
#include "app/TVPrincipal.h"

#include "app/TVModulos.h"
#include "platform/Files.h"
#include "platform/MessageBoxes.h"
#include "platform/TextEdits.h"
#include "store/Almacen.h"
#include "store/TVEmensajes.h"

#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace pulsara
{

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
    if (!fileExists(rutaDe(almacen::kFichero))) {
        boxes::show(this, QStringLiteral("No hay mensajes almacenados"), kInformacion,
                    QMessageBox::Information);
        return;
    }
    const QScopedValueRollback<bool> enviando(m_enviando, true);
    const QScopedValueRollback<bool> lote(m_enviandoLote, true);
    m_modulos->Timer.stop();
    // The batch goes by the same route and steps as a single message; the stop command
    // reaches it while it runs.
    const std::unique_ptr<Ruta> via = rutas().rutaAlmacen();
    ponerEnCurso(via.get());
    const auto fin = qScopeGuard([this] {
        ponerEnCurso(nullptr);
        m_modulos->Timer.start();
    });
    m_lote.enviar(*via);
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
