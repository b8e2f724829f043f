#include "envio/FabricaRutas.h"

#include "envio/RutaWeb.h"

namespace pulsara
{

std::unique_ptr<Ruta> FabricaRutas::ruta(operadores::Clase clase) const
{
    if (clase == operadores::Clase::AmenaPolis)
        return std::make_unique<RutaWeb>(m_medios.opciones.pasarela);
    return rutaCorreo();
}

std::unique_ptr<Ruta> FabricaRutas::rutaAlmacen() const
{
    return rutaCorreo();
}

std::unique_ptr<RutaCorreo> FabricaRutas::rutaCorreo() const
{
    const OpcionesEnvio &o = m_medios.opciones;
    return std::make_unique<RutaCorreo>(
        m_medios.smtp, m_medios.correo, m_medios.estado,
        RutaCorreo::Ajustes{m_medios.carpeta, o.puertoCorreo, o.autoridades}, m_medios.avisos,
        m_medios.claves);
}

} // namespace pulsara
