#pragma once

#include <QWidget>

namespace pulsara {

class TVPrincipal;

// The phone book window. One object of it is made at start-up and never shown: its tag
// carries the entry dialog's mode.
class TVLista : public QWidget
{
    Q_OBJECT
public:
    explicit TVLista(TVPrincipal &principal, QWidget *parent = nullptr);
    int Tag = 0;

private:
    TVPrincipal &m_principal;
};

} // namespace pulsara
