#pragma once

#include "envio/Ruta.h"
#include "telefono/ClienteTelefono.h"

namespace pulsara
{

class AvisosEnvio;

// The phone paired through KDE Connect as one of the send's routes. The recipient is a number
// as the program keeps it (the nine digits, or the gateway address made for MoviStar or
// Airtel); the phone gets the prefix and the digits, and the text as the user wrote it. A
// message counts as sent once the phone has it: KDE Connect does not say whether the phone
// sent it on. A phone that cannot be reached, or cannot send SMS, is told in a notice and
// leaves the route closed; a message KDE Connect refused comes back with its reason, the
// route still open; a phone or daemon that went away closes the route, so a batch stops
// there. Stopped, the route closes without a word: the message in hand counts as not taken.
class RutaTelefono : public Ruta
{
public:
    // Texts for panel 0.
    static const QString kEnviando;  // "Enviando por el teléfono..."
    static const QString kEntregado; // "Mensaje entregado"
    static const QString kNumeroNoValido;
    static const QString kNoAbierta;

    struct Ajustes {
        QString telefono; // KDE Connect's id of the phone; empty: the first one that can send
        QString prefijo;  // put before the digits
    };

    RutaTelefono(const ClienteTelefono &cliente, Ajustes ajustes, AvisosEnvio &avisos);

    // Finds the chosen phone and checks it can send now.
    void abrir() override;
    bool abierta() const override { return m_abierta; }
    Entrega entregar(const TMensaje &mensaje) override;
    void cerrar() override { m_abierta = false; }
    void detener() override { m_parada.detener(); }
    // The phone took it: all KDE Connect can tell.
    QString textoEnviado() const override { return kEntregado; }
    // Why the phone went, as KDE Connect said.
    QString textoCorte() const override { return m_corte + QLatin1Char('.'); }

private:
    const ClienteTelefono &m_cliente;
    Ajustes m_ajustes;
    AvisosEnvio &m_avisos;
    Telefono m_telefono;
    bool m_abierta = false;
    Parada m_parada;
    QString m_corte = QStringLiteral("Se ha cortado la conexión con el teléfono");
};

} // namespace pulsara
