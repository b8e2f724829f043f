#include "phonebook/TVLista.h"

#include "core/TVPrincipal.h"

namespace pulsara {

TVLista::TVLista(TVPrincipal &principal, QWidget *parent) : QWidget(parent), m_principal(principal)
{
    setObjectName(QStringLiteral("VLista"));
}

} // namespace pulsara
