// The main window's settings: reading and writing "sms.ini" and the enabling rule.
#include "core/TVPrincipal.h"

namespace pulsara {

void TVPrincipal::lee_sms() {}
void TVPrincipal::grabar_sms() {}
void TVPrincipal::conf() {}
void TVPrincipal::Boton1Click() {}

} // namespace pulsara
