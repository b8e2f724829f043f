// The main window's phone book commands.
#include "core/TVPrincipal.h"

namespace pulsara {

void TVPrincipal::poner_lista() {}
void TVPrincipal::salvar_lista() {}
void TVPrincipal::listaClick() {}

} // namespace pulsara
