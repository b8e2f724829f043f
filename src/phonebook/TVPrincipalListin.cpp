// The main window's phone book commands.
#include "core/TVPrincipal.h"

#include "phonebook/Listin.h"
#include "phonebook/TVLista.h"

#include <QPointer>

namespace pulsara
{

void TVPrincipal::poner_lista()
{
    // Loads the phone book from the file path built by rutaDe.
    m_listin->cargar(rutaDe(listin::kFichero));
}

void TVPrincipal::salvar_lista()
{
    m_listin->salvar(rutaDe(listin::kFichero));
}

void TVPrincipal::listaClick()
{
    // QPointer becomes null if the dialog is deleted during exec(), so the delete is then
    // harmless.
    QPointer<TVLista> ventana = new TVLista(*this, this);
    ventana->exec();
    delete ventana;
}

} // namespace pulsara
