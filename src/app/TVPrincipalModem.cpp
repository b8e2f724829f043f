// The main window's mobile modem: "modem.ini" read at start and the dialog "Módem..."; the
// route factory sends through the modem when it is chosen.
#include "app/TVPrincipal.h"
#include "core/Operadores.h"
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
    QPointer<TVModem> dialogo = new TVModem(m_carpeta, m_color, m_clienteModem, this);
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

} // namespace pulsara
