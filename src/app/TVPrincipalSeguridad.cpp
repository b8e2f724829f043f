// The main window's secure connection: the dialog over "servidor.ini" and the password.
#include "app/TVModulos.h"
#include "app/TVPrincipal.h"
#include "security/ServidorIni.h"
#include "security/TVSeguridad.h"

namespace pulsara
{

void TVPrincipal::Seguridad1Click()
{
    auto *dialogo =
        new TVSeguridad(*this, rutaDe(servidor_ini::kFichero), m_color, m_estado, m_contrasenas);
    dialogo->exec();
}

} // namespace pulsara
