// The main window's mobile modem: "modem.ini" read at start, the dialog "Módem..." and the
// route the SMS take through the modem when it is chosen.
#include "app/TVModulos.h"
#include "app/TVPrincipal.h"
#include "core/Operadores.h"
#include "modem/RutaMovil.h"
#include "modem/TVModem.h"
#include "platform/MessageBoxes.h"

#include <QComboBox>
#include <QPointer>

namespace pulsara
{

void TVPrincipal::lee_modem()
{
    // Without the file the modem is not used and nothing is written.
    const archivo_modem::Lectura lectura = archivo_modem::leer(rutaDe(archivo_modem::kFichero));
    m_modem = lectura.ajustes;
    if (!lectura.error.isEmpty()) {
        m_modem.usar = false;
        boxes::notice(this, lectura.error);
    }
}

void TVPrincipal::ModemClick()
{
    // The dialog waits on the bus with its own event loop: it is this window's child, and
    // may go with it.
    QPointer<TVModem> dialogo = new TVModem(m_carpeta, m_color, m_modulos->modem, this);
    const int respuesta = dialogo->exec();
    if (!dialogo)
        return;
    const archivo_modem::Ajustes ajustes = dialogo->ajustes();
    delete dialogo;
    if (respuesta != QDialog::Accepted)
        return;
    m_modem = ajustes;
    contador();
}

bool TVPrincipal::porModem() const
{
    return m_modem.usar && operadores::esTelefono(operadores::clasificar(Combo->currentText()));
}

void TVPrincipal::usarModem(FabricaRutas &fabrica)
{
    if (!m_modem.usar)
        return;
    AvisosEnvio &avisos = *this;
    fabrica.usarModem([this, &avisos, ajustes = m_modem]() -> std::unique_ptr<Ruta> {
        return std::make_unique<RutaMovil>(m_modulos->modem, ajustes, avisos);
    });
}

} // namespace pulsara
