// The main window's "Ayuda" commands: the readme and the about box.
#include "app/TVPrincipal.h"
#include "shell/Escritorio.h"
#include "shell/TVAcerca.h"

#include <QUrl>

namespace pulsara
{

void TVPrincipal::Leame1Click()
{
    const QString leeme = elegirLeeme(m_carpeta, carpetaDocumentacion());
    if (!leeme.isEmpty())
        abrir_fichero(QUrl::fromLocalFile(leeme));
}

void TVPrincipal::Boton5Click()
{
    auto *acerca = new TVAcerca(*this, m_color);
    acerca->exec();
}

} // namespace pulsara
