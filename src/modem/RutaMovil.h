#pragma once

#include "envio/Ruta.h"
#include "modem/RutaModem.h"

namespace pulsara
{

class AvisosEnvio;

// The mobile modem as one of the send's routes. The recipient is a number as the program
// keeps it (the nine digits, or the gateway address made for MoviStar or Airtel); the modem
// gets the prefix of "modem.ini" and the digits. What the modem is doing shows in panel 0; a
// modem that cannot be reached is told in a notice and leaves the route closed; a message the
// modem refused comes back with the modem's reason, the route still open; a modem or service
// that went away closes the route, so a batch stops there. Stopped, the route closes without
// a word: the message in hand counts as not taken.
class RutaMovil : public Ruta
{
public:
    RutaMovil(const ClienteModem &cliente, archivo_modem::Ajustes ajustes, AvisosEnvio &avisos);

    void abrir() override;
    bool abierta() const override { return m_modem.abierta(); }
    Entrega entregar(const TMensaje &mensaje) override;
    void cerrar() override { m_modem.cerrar(); }
    void detener() override { m_modem.detener(); }
    // Why the modem went, as it said.
    QString textoCorte() const override { return m_corte + QLatin1Char('.'); }

private:
    RutaModem m_modem;
    QString m_corte = QStringLiteral("Se ha cortado la conexión con el módem");
    AvisosEnvio &m_avisos;
};

} // namespace pulsara
