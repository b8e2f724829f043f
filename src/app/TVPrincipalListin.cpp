// The main window's phone book commands.
#include "app/TVPrincipal.h"

#include "phonebook/Listin.h"
#include "phonebook/TVLista.h"
#include "platform/MessageBoxes.h"
#include "platform/TextEdits.h"

#include <QPointer>

#include <type_traits>

namespace pulsara
{

void TVPrincipal::poner_lista()
{
    if (!m_lectura.valid()) {
        m_listin->cargar(rutaDe(listin::kFichero));
        return;
    }
    ListinLeido leido = m_lectura.get();
    // Taken over, not copied: the list may hold many megabytes.
    static_assert(std::is_nothrow_move_assignable_v<Listin>);
    *m_listin = std::move(*leido.listin);
    if (leido.error)
        std::rethrow_exception(leido.error);
}

void TVPrincipal::salvar_lista()
{
    // A phone book that could not be read at start is never written over: what the file
    // holds would be lost. The user is told, and the close goes ahead.
    if (m_listin->ilegible()) {
        boxes::show(
            this,
            QStringLiteral(
                "No se ha podido leer el listín telefónico al empezar, así que no se grabará."),
            kInformacionSinPunto, QMessageBox::Information);
        return;
    }
    m_listin->salvar(rutaDe(listin::kFichero));
}

void TVPrincipal::ponerEnComposicion(const TEntrada &entrada)
{
    nombre_destinatario = entrada.nombre;
    de_listin = 1;
    Edit1->setText(entrada.destino);
    ponerCompania(entrada.compania);
    ComboChange();
}

void TVPrincipal::listaClick()
{
    QPointer<TVLista> ventana = new TVLista(*this, this);
    ventana->exec();
    delete ventana;
}

} // namespace pulsara
