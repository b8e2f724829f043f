// The main window's settings: reading and writing "sms.ini", the enabling rule and the
// settings dialog.
#include "app/TVPrincipal.h"

#include "platform/MessageBoxes.h"
#include "settings/ArchivoSms.h"
#include "settings/TVConfiguracion.h"

#include <QAction>
#include <QComboBox>
#include <QToolButton>

namespace pulsara
{

void TVPrincipal::lee_sms()
{
    const archivo_sms::Lectura lectura = archivo_sms::leer(rutaDe(archivo_sms::kFichero));
    // An unreadable file changes nothing.
    if (!lectura.leido) {
        if (!lectura.error.isEmpty())
            throw Error(lectura.error);
        return;
    }
    const archivo_sms::Ajustes &a = lectura.ajustes;
    m_estado.servidor = a.servidor;
    m_estado.usuario = a.usuario;
    m_estado.nombre_remitente = a.nombre_remitente;
    m_estado.correo_remitente = a.correo_remitente;
    ponerCompania(a.compania);
    if (a.aviso_visto)
        aviso_visto = true;
    if (a.color)
        setColor(*a.color);
    // What came before a bad colour line stays in force.
    if (!lectura.error.isEmpty())
        throw Error(lectura.error);
}

void TVPrincipal::escribir_sms()
{
    archivo_sms::Ajustes a;
    a.servidor = m_estado.servidor;
    a.usuario = m_estado.usuario;
    a.nombre_remitente = m_estado.nombre_remitente;
    a.correo_remitente = m_estado.correo_remitente;
    a.compania = Combo->currentText();
    a.aviso_visto = aviso_visto;
    a.color = m_color;
    archivo_sms::grabar(rutaDe(archivo_sms::kFichero), a);
}

void TVPrincipal::conf()
{
    const bool completa = !m_estado.servidor.isEmpty() && !m_estado.usuario.isEmpty();
    Boton2->setEnabled(completa);
    MEM->setEnabled(completa);
    MEMA->setEnabled(completa);
    // "Enviar Alm." follows the count alone.
    Boton3->setEnabled(almacenados != 0);
}

void TVPrincipal::Boton1Click()
{
    auto *dialogo = new TVConfiguracion(*this, m_estado, m_color, [this](bool alCerrar) {
        if (alCerrar)
            conf();
        contador();
    });
    dialogo->exec();
}

} // namespace pulsara
