// Sending one message: by mail through the user's server, or to the web gateway.
#include "core/TVPrincipal.h"

namespace pulsara {

void TVPrincipal::Boton2Click() {}
void TVPrincipal::conectar() {}
void TVPrincipal::enviar_correo() {}
void TVPrincipal::desconectar() {}
void TVPrincipal::grabar_log() {}

} // namespace pulsara
