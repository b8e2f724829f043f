#pragma once

#include "programados/BaseDialogo.h"

#include <QDateTime>

#include <functional>

class QDateEdit;
class QLabel;
class QPushButton;
class QTimeEdit;

namespace pulsara
{

// The dialog "Enviar más tarde": the date and the time (24 hours, to the minute) a message is
// to go at. It proposes the next full hour (or the time given, when it is still to come);
// "Aceptar" refuses a time already past with a notice, and otherwise closes with the time
// chosen. "Cancelar" and Esc close it with nothing chosen. It writes nothing itself.
class TVEnviarMasTarde : public BaseDialogo
{
    Q_OBJECT
public:
    using Reloj = std::function<QDateTime()>;

    TVEnviarMasTarde(QWidget *padre, qint32 color, Reloj reloj,
                     const QDateTime &propuesta = QDateTime());

    // The time chosen, in local time, to the minute.
    QDateTime hora() const;

    // The full hour after the given moment.
    static QDateTime siguienteHoraEnPunto(const QDateTime &ahora);

    static const QString kTitulo;
    static const QString kPasada;

private:
    void crearControles();
    void BitBtn1Click();

    Reloj m_reloj;

    QLabel *Label1;
    QLabel *Label2;
    QDateEdit *Fecha;
    QTimeEdit *Hora;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
};

} // namespace pulsara
