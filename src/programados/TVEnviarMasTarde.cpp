/*
 * Dialog in which the user picks the date and minute at which a message is to be sent. The
 * constructor builds the controls and fills them with the proposed time when it is still ahead of
 * the clock, or else with the next full hour. Aceptar reads the boxes back through hora() and
 * closes only when that moment is after the clock at the click; otherwise it shows kPasada and the
 * dialog stays open. The clock is passed in, so every check follows whatever Reloj returns.
 */
#include "programados/TVEnviarMasTarde.h"

#include "platform/HandlerGuard.h"
#include "platform/MessageBoxes.h"
#include "shell/Controles.h"
#include "shell/Hints.h"

#include <QDateEdit>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>

namespace pulsara
{

namespace
{

constexpr int kAncho = 260;
constexpr int kAlto = 124;

// Tab goes on to the next control, as everywhere; the arrows move between the day, month
// and year (or the hour and minutes) and change them.
template <typename Caja> class CajaTabulable : public Caja
{
public:
    using Caja::Caja;

protected:
    // Calling QWidget's version skips the date or time box's own Tab handling, which would step
    // between its sections instead of leaving the box.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

} // namespace

const QString TVEnviarMasTarde::kTitulo = QStringLiteral("Enviar más tarde");
const QString TVEnviarMasTarde::kPasada =
    QStringLiteral("Esa hora ya ha pasado. Elige una fecha y una hora posteriores a la actual.");

TVEnviarMasTarde::TVEnviarMasTarde(QWidget *padre, qint32 color, Reloj reloj,
                                   const QDateTime &propuesta)
    : BaseDialogo(padre, "VEnviarMasTarde", kTitulo, QSize(kAncho, kAlto), color),
      m_reloj(std::move(reloj))
{
    crearControles();
    const QDateTime ahora = m_reloj();
    // Both cases are turned to local time, since the boxes show a local date and time.
    const QDateTime inicial = propuesta.isValid() && propuesta > ahora
                                  ? propuesta.toLocalTime()
                                  : siguienteHoraEnPunto(ahora).toLocalTime();
    Fecha->setDate(inicial.date());
    // Seconds are dropped, because the boxes edit hours and minutes only.
    Hora->setTime(QTime(inicial.time().hour(), inicial.time().minute()));
    controles::centrarEnPantalla(this, padre);
}

QDateTime TVEnviarMasTarde::siguienteHoraEnPunto(const QDateTime &ahora)
{
    const QDateTime local = ahora.toLocalTime();
    // E.g. 14:37 gives 14:00 plus an hour, which is 15:00. 23:20 gives 00:00 of the next day, as
    // addSecs moves the date too.
    return QDateTime(local.date(), QTime(local.time().hour(), 0)).addSecs(3600);
}

void TVEnviarMasTarde::crearControles()
{
    controles::bisel(this, QRect(8, 8, 244, 73));
    Label1 = controles::etiqueta(this, "Label1", QStringLiteral("&Fecha"), 16, 16);
    Label2 = controles::etiqueta(this, "Label2", QStringLiteral("&Hora"), 144, 16);

    const QLocale espanol(QLocale::Spanish, QLocale::Spain);
    Fecha = new CajaTabulable<QDateEdit>(this);
    Fecha->setObjectName(QStringLiteral("Fecha"));
    Fecha->setLocale(espanol);
    Fecha->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    Fecha->setCalendarPopup(true);
    Fecha->setGeometry(16, 36, 113, 23);
    Fecha->setAccessibleName(QStringLiteral("Fecha de envío"));
    hints::setHint(Fecha, QStringLiteral("|Día en que se enviará el mensaje"));
    Label1->setBuddy(Fecha);

    Hora = new CajaTabulable<QTimeEdit>(this);
    Hora->setObjectName(QStringLiteral("Hora"));
    Hora->setLocale(espanol);
    Hora->setDisplayFormat(QStringLiteral("HH:mm"));
    Hora->setGeometry(144, 36, 97, 23);
    Hora->setAccessibleName(QStringLiteral("Hora de envío, de 0 a 23"));
    hints::setHint(Hora, QStringLiteral("|Hora a la que se enviará el mensaje"));
    Label2->setBuddy(Hora);

    auto boton = [this](const char *nombre, const QString &texto, QStyle::StandardPixmap icono,
                        int x) {
        return controles::botonDialogo(this, nombre, texto, icono, QRect(x, 90, 81, 25));
    };
    BitBtn1 = boton("BitBtn1", QStringLiteral("Aceptar"), QStyle::SP_DialogOkButton, 40);
    BitBtn2 = boton("BitBtn2", QStringLiteral("Cancelar"), QStyle::SP_DialogCancelButton, 136);

    setTabOrder(Fecha, Hora);
    setTabOrder(Hora, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    Fecha->setFocus();

    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TVEnviarMasTarde::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    cancelarCon(BitBtn2);
    resaltarAlEntrar({Fecha, Hora});
}

QDateTime TVEnviarMasTarde::hora() const
{
    // The result is in local time with zero seconds.
    return QDateTime(Fecha->date(), QTime(Hora->time().hour(), Hora->time().minute()));
}

void TVEnviarMasTarde::BitBtn1Click()
{
    const QDateTime elegida = hora();
    // The clock is read again at the click, so a time that was ahead when the dialog opened is
    // refused once it has passed.
    if (!elegida.isValid() || elegida <= m_reloj()) {
        boxes::notice(this, kPasada);
        // Focus goes back to the hour box so the user can correct the time.
        Hora->setFocus();
        return;
    }
    accept();
}

} // namespace pulsara
