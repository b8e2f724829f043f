// The main window's way for the SMS: "modem.ini" (and "servidorsms.ini" when the SMS gateway
// server is chosen) read at start and the dialog "Vía de envío..."; the route factory sends
// the SMS the way they name.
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
    // Without the file the SMS go by the gateways and nothing is written.
    const archivo_modem::Lectura lectura = archivo_modem::leer(rutaDe(archivo_modem::kFichero));
    m_modem = lectura.ajustes;
    if (!lectura.error.isEmpty()) {
        m_modem.via = archivo_modem::Via::Pasarela;
        boxes::notice(this, lectura.error);
        return;
    }
    // The server's file is read only when the server is chosen.
    if (m_modem.via != archivo_modem::Via::ServidorSms)
        return;
    const archivo_servidor_sms::Lectura servidor =
        archivo_servidor_sms::leer(rutaDe(archivo_servidor_sms::kFichero));
    m_servidorSms = servidor.ajustes;
    if (!servidor.error.isEmpty()) {
        m_modem.via = archivo_modem::Via::Pasarela;
        boxes::notice(this, servidor.error);
    }
}

void TVPrincipal::ModemClick()
{
    // The dialog waits on the buses with its own event loop: it is this window's child, and
    // may go with it.
    QPointer<TVModem> dialogo =
        new TVModem(m_carpeta, m_color, m_clienteModem, m_clienteTelefono, m_contrasenas, this);
    const int respuesta = dialogo->exec();
    if (!dialogo)
        return;
    const archivo_modem::Ajustes ajustes = dialogo->ajustes();
    const archivo_servidor_sms::Ajustes servidor = dialogo->servidorSms();
    delete dialogo;
    if (respuesta != QDialog::Accepted)
        return;
    m_modem = ajustes;
    m_servidorSms = servidor;
    contador();
}

bool TVPrincipal::porSms(operadores::Clase clase) const
{
    return m_modem.via != archivo_modem::Via::Pasarela && operadores::esTelefono(clase);
}

bool TVPrincipal::porSms() const
{
    return porSms(operadores::clasificar(Combo->currentText()));
}

} // namespace pulsara
