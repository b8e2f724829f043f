#pragma once

#include <QObject>

namespace pulsara
{

// Stops, from outside, the work it is handed to (the user stopped a send, or is quitting):
// a wait in progress ends at once, as soon as it hears `cortar`, and every later step that
// looks at `detenida` ends before it starts. It never starts again.
class Parada : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void detener();
    bool detenida() const { return m_detenida; }

signals:
    // The waits given this stop end.
    void cortar();

private:
    bool m_detenida = false;
};

} // namespace pulsara
