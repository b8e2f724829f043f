/*
 * The flag is set before cortar is emitted, so listeners already see detenida() as true.
 */
#include "core/Parada.h"

namespace pulsara
{

void Parada::detener()
{
    m_detenida = true;
    emit cortar();
}

} // namespace pulsara
