#pragma once

#include "envio/Ruta.h"

#include <memory>

namespace pulsara
{

// The store's batch when the SMS leave through a mobile modem: the store may hold both kinds
// of recipient, so each message takes the route its address calls for. A gateway address made
// for a MoviStar or Airtel number goes by the phone route; any other address (mail for "Sin
// Compañia") by the mail route. Each route is opened the first time a message needs it, so a
// store of mail alone never reaches the modem and one of numbers alone never reaches the mail
// server. When a route cannot be opened, or closes on a failure, the whole route closes: the
// batch stops there and what did not go stays stored.
class RutaPorDestino : public Ruta
{
public:
    RutaPorDestino(std::unique_ptr<Ruta> telefono, std::unique_ptr<Ruta> correo);

    void abrir() override { m_abierta = true; }
    bool abierta() const override { return m_abierta; }
    Entrega entregar(const TMensaje &mensaje) override;
    // Closes the routes that were opened; a failure of the mail route's close throws once
    // the phone route is closed too.
    void cerrar() override;
    // The words of the route that went.
    QString textoCorte() const override
    {
        return m_cortada ? m_cortada->textoCorte() : Ruta::textoCorte();
    }
    // Stops whichever of the two is handing a message over.
    void detener() override
    {
        m_telefono->detener();
        m_correo->detener();
    }

private:
    std::unique_ptr<Ruta> m_telefono;
    std::unique_ptr<Ruta> m_correo;
    bool m_abierta = false;
    // The route that went, closing this one.
    const Ruta *m_cortada = nullptr;
};

} // namespace pulsara
