#pragma once

#include "envio/Ruta.h"
#include "modem/ArchivoModem.h"
#include "modem/ClienteModem.h"

#include <QString>
#include <optional>

namespace pulsara
{

class AvisosEnvio;

// The route through the user's mobile modem, by ModemManager. The recipient is a number as the
// program keeps it (the nine digits, or the gateway address made for MoviStar or Airtel); the
// modem gets the prefix of "modem.ini" followed by the digits, and the text as the user wrote
// it. What the modem is doing shows in panel 0. A modem that cannot be reached is told in a
// notice and leaves the route closed; a message the modem refused comes back with the modem's
// reason, the route still open; a modem or service that went away closes the route, so a
// batch stops there. Stopped, the route closes without a word: the message in hand, and any
// later one, counts as not taken.
class RutaMovil : public Ruta
{
public:
    // Texts for panel 0 while the modem works.
    static const QString kConectando; // "Conectando con el módem..."
    static const QString kEnviando;   // "Enviando por el módem..."
    static const QString kEntregado;  // "Mensaje entregado a la red"
    // A message handed to a route that is not open.
    static const QString kNoAbierta;
    static const QString kNumeroNoValido;

    RutaMovil(const ClienteModem &cliente, archivo_modem::Ajustes ajustes, AvisosEnvio &avisos);

    // Finds the modem of "modem.ini" and checks it can send now.
    void abrir() override;
    bool abierta() const override { return m_abierta; }
    Entrega entregar(const TMensaje &mensaje) override;
    void cerrar() override { m_abierta = false; }
    // Ends at once what the route is waiting for, and whatever it is asked to do afterwards.
    void detener() override { m_parada.detener(); }
    // Why the modem went, as it said.
    QString textoCorte() const override { return m_corte + QLatin1Char('.'); }

    // The number the modem is given: the prefix and the digits.
    static QString numeroCompleto(const QString &prefijo, const QString &numero);
    // The digits of a recipient for MoviStar, Airtel or AmenaPolis as a stored message keeps
    // it (the number, "a" and the number for Airtel, each maybe followed by the gateway's
    // domain); nothing when it holds no number.
    static std::optional<QString> numeroDe(const QString &destinatario);

private:
    // A failure of the modem: a refusal is of this message only; anything else closes the
    // route, with the modem's words, or without a word when the user stopped it.
    Entrega fallo(const ErrorModem &error);

    const ClienteModem &m_cliente;
    archivo_modem::Ajustes m_ajustes;
    AvisosEnvio &m_avisos;
    Modem m_modem;
    bool m_abierta = false;
    Parada m_parada;
    QString m_corte = QStringLiteral("Se ha cortado la conexión con el módem");
};

} // namespace pulsara
