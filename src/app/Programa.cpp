#include "app/Programa.h"

#include "shell/Estilo.h"
#include "shell/FocoVisible.h"
#include "shell/TeclaIntro.h"
#include "shell/Traducciones.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

// The pictures are compiled into the window library; a static library's resources are
// registered by hand.
static void registrarRecursos()
{
    Q_INIT_RESOURCE(pulsara);
}

namespace pulsara
{

void Programa::prepararAplicacion()
{
    registrarRecursos();
    Estilo::instalar();
    // A metric-compatible Arial stand-in at 11 pixels: the windows' places are measured
    // for a narrow 8-point sans-serif.
    QFont fuente(QStringLiteral("Liberation Sans"));
    fuente.setStyleHint(QFont::SansSerif);
    fuente.setPixelSize(11);
    QApplication::setFont(fuente);
    traducciones::cargar();
    new TeclaIntro(qApp);
    new FocoVisible(qApp);
}

Programa::Programa(const QString &carpeta, OpcionesEnvio envio)
    : principal(contrasenas, carpeta, envio), modulos(principal, envio)
{
    principal.setModulos(&modulos);
    principal.setListaOculta([this] {
        if (!m_lista)
            m_lista = std::make_unique<TVLista>(principal);
        return m_lista.get();
    });
}

Programa::~Programa()
{
    // Nothing the main window does while it goes may make the hidden window again.
    principal.setListaOculta({});
}

void Programa::mostrar(bool enBandeja)
{
    principal.adjustSize();
    if (const QScreen *pantalla = principal.screen()) {
        QRect marco = principal.frameGeometry();
        marco.moveCenter(pantalla->availableGeometry().center());
        principal.move(marco.topLeft());
    }
    // Looking for a tray may first start a session bus: only a start in the tray waits for it.
    if (!enBandeja || !QSystemTrayIcon::isSystemTrayAvailable())
        principal.show();
    // The tray icon comes right after, then the scheduled messages.
    QTimer::singleShot(0, &principal, [this] {
        principal.mostrarIcono();
        principal.iniciarProgramados();
    });
}

} // namespace pulsara
