/*
 * Chooses and builds the route for a single message or for the store's batch from the Medios given
 * at construction. ruta and rutaAlmacen both ask rutaSms first and fall back to a fresh mail route
 * from rutaCorreo; each call returns a new route that the caller owns.
 */
#include "envio/FabricaRutas.h"

#include "envio/AvisosEnvio.h"
#include "envio/RutaMovil.h"
#include "envio/RutaPorDestino.h"
#include "envio/RutaWeb.h"
#include "servidorsms/RutaServidorSms.h"
#include "telefono/RutaTelefono.h"

namespace pulsara
{

std::unique_ptr<Ruta> FabricaRutas::ruta(operadores::Clase clase) const
{
    // A phone operator falls through to the checks below when rutaSms yields nothing.
    if (operadores::esTelefono(clase))
        if (std::unique_ptr<Ruta> sms = rutaSms())
            return sms;
    if (clase == operadores::Clase::AmenaPolis)
        return std::make_unique<RutaWeb>(m_medios.opciones.pasarela);
    return rutaCorreo();
}

std::unique_ptr<Ruta> FabricaRutas::rutaAlmacen() const
{
    // Both routes are handed to RutaPorDestino, which owns them; the mail route is a new one,
    // apart from any other route this factory has made.
    if (std::unique_ptr<Ruta> sms = rutaSms())
        return std::make_unique<RutaPorDestino>(std::move(sms), rutaCorreo());
    return rutaCorreo();
}

std::unique_ptr<RutaCorreo> FabricaRutas::rutaCorreo() const
{
    const OpcionesEnvio &o = m_medios.opciones;
    return std::make_unique<RutaCorreo>(
        m_medios.smtp, m_medios.correo, m_medios.estado,
        RutaCorreo::Ajustes{m_medios.carpeta, o.puertoCorreo, o.autoridades, o.tiempos},
        m_medios.avisos, m_medios.claves);
}

std::unique_ptr<Ruta> FabricaRutas::rutaSms() const
{
    const archivo_modem::Ajustes &modem = m_medios.modem;
    switch (modem.via) {
    // The gateway way, and any value outside these cases, reaches the nullptr below.
    case archivo_modem::Via::Pasarela:
        break;
    case archivo_modem::Via::Modem:
        return std::make_unique<RutaMovil>(m_medios.clienteModem, modem, m_medios.avisos);
    case archivo_modem::Via::Telefono:
        return std::make_unique<RutaTelefono>(m_medios.clienteTelefono,
                                              RutaTelefono::Ajustes{modem.telefono, modem.prefijo},
                                              m_medios.avisos);
    case archivo_modem::Via::ServidorSms: {
        ClavesCorreo &claves = m_medios.claves;
        return std::make_unique<RutaServidorSms>(
            RutaServidorSms::Ajustes{m_medios.servidorSms, modem.prefijo,
                                     m_medios.opciones.autoridades},
            m_medios.avisos,
            [&claves](const archivo_servidor_sms::Ajustes &s) {
                return claves.clave(archivo_servidor_sms::servidorClave(s), s.usuario, s.recordar);
            },
            [&claves](const archivo_servidor_sms::Ajustes &s) {
                claves.claveRechazada(archivo_servidor_sms::servidorClave(s), s.usuario);
            });
    }
    }
    return nullptr;
}

} // namespace pulsara
