#include "envio/FabricaRutas.h"

#include "envio/RutaMovil.h"
#include "envio/RutaPorDestino.h"
#include "envio/RutaWeb.h"

namespace pulsara
{

std::unique_ptr<Ruta> FabricaRutas::ruta(operadores::Clase clase) const
{
    if (m_medios.modem.usar && operadores::esTelefono(clase))
        return rutaModem();
    if (clase == operadores::Clase::AmenaPolis)
        return std::make_unique<RutaWeb>(m_medios.opciones.pasarela);
    return rutaCorreo();
}

std::unique_ptr<Ruta> FabricaRutas::rutaAlmacen() const
{
    if (m_medios.modem.usar)
        return std::make_unique<RutaPorDestino>(rutaModem(), rutaCorreo());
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

std::unique_ptr<Ruta> FabricaRutas::rutaModem() const
{
    return std::make_unique<RutaMovil>(m_medios.clienteModem, m_medios.modem, m_medios.avisos);
}

} // namespace pulsara
