// The main window's scheduled messages: "Enviar más tarde...", the window "Mensajes
// programados", the start question, and sending each message at its time by the route its
// operator takes, through the same steps as a single send.
#include "app/TVPrincipal.h"

#include "core/Operadores.h"
#include "platform/Error.h"
#include "platform/HandlerGuard.h"
#include "platform/MessageBoxes.h"
#include "platform/TextEdits.h"
#include "programados/TVEnviarMasTarde.h"
#include "programados/TVProgramados.h"
#include "shell/TrayIcon.h"

#include <QAction>
#include <QComboBox>
#include <QLocale>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>

namespace pulsara
{

using programados::Entrada;

namespace
{

// Converts to local time first, so the text shows the user's clock: a two-digit day and month, a
// four-digit year and a 24-hour time.
QString fechaYHora(const QDateTime &hora)
{
    const QDateTime local = hora.toLocalTime();
    return QStringLiteral("el %1 a las %2")
        .arg(local.toString(QStringLiteral("dd/MM/yyyy")), local.toString(QStringLiteral("HH:mm")));
}

} // namespace

void TVPrincipal::iniciarProgramados()
{
    // The overdue check runs inside runHandler, like the window's other handlers here.
    runHandler(this, [this] { atenderAtrasadas(); });
}

// Loads the planner. A load error becomes a notice, but the check still continues. All overdue
// entries get one Yes/No question, and they are sent one by one only on Yes.
void TVPrincipal::atenderAtrasadas()
{
    const QString error = m_planificador.cargar();
    if (!error.isEmpty())
        boxes::notice(this, error);
    const QList<Entrada> atrasadas = m_planificador.atrasadas();
    if (!atrasadas.isEmpty()) {
        const auto respuesta = boxes::show(this, kAtrasadas.arg(atrasadas.size()),
                                           kInformacionSinPunto, QMessageBox::Question,
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (respuesta == QMessageBox::Yes) {
            for (const Entrada &e : atrasadas) {
                // Once a send is under way or the user is quitting, the remaining overdue entries
                // are not taken here.
                if (m_enviando || m_estado.saliendo)
                    break;
                // Only an entry that tomar accepts is sent; any entry it refuses is skipped.
                if (m_planificador.tomar(e))
                    enviarProgramado(e);
            }
        }
    }
    // Runs on every path: after No, when nothing was overdue, and after a load error.
    armarProgramados();
}

// Refreshes the tray tooltip with the count of unsent entries, then starts the timer with the
// planner's interval. The timer is stopped instead when the interval is negative or the user is
// quitting.
void TVPrincipal::armarProgramados()
{
    const int sinEnviar = m_planificador.sinEnviar();
    // With nothing unsent the tooltip is cleared, not set to a zero count.
    icono->setToolTip(sinEnviar > 0 ? kSinEnviar.arg(sinEnviar) : QString());
    if (m_estado.saliendo) {
        m_temporizadorProgramados->stop();
        return;
    }
    // A negative interval stops the timer. Zero makes it fire as soon as the event loop runs
    // again.
    const int intervalo = m_planificador.intervalo();
    if (intervalo >= 0)
        m_temporizadorProgramados->start(intervalo);
    else
        m_temporizadorProgramados->stop();
}

// Reloads without showing a load error, unlike atenderAtrasadas, and then rearms the timer.
void TVPrincipal::recargarProgramados()
{
    m_planificador.cargar();
    armarProgramados();
}

void TVPrincipal::revisarProgramados()
{
    // A send or a batch is on its way: the message waits for it.
    if (m_enviando) {
        // Returns without armarProgramados, which would restart the timer with the planner's
        // interval and override this retry delay.
        m_temporizadorProgramados->start(m_opcionesEnvio.tiempos.ms(kReintentoProgramadosMs));
        return;
    }
    // The condition is checked again before each entry. Entries are taken one at a time until
    // tomarSiguiente gives nothing, a send is flagged, or the user quits.
    while (!m_enviando && !m_estado.saliendo) {
        const std::optional<Entrada> entrada = m_planificador.tomarSiguiente();
        if (!entrada)
            break;
        enviarProgramado(*entrada);
    }
    armarProgramados();
}

// Returns the reason an entry cannot be sent, or an empty text. The limit depends on the operator
// and the sender's address. With an 8-character sender address, a MoviStar message may have 160 -
// (8 + 4) = 148 characters; AmenaPolis always allows 140. Line breaks are not counted, so the
// lines "hola" and "adiós" count 9.
QString TVPrincipal::comprobarProgramado(const Entrada &entrada) const
{
    if (entrada.destinatario.isEmpty())
        return QStringLiteral("No hay destinatario");
    const int limite = operadores::limite(entrada.clase, m_estado.correo_remitente);
    if (operadores::contarCaracteres(MemoEdit::lines(entrada.texto)) > limite)
        return QStringLiteral("Al mensaje le sobran caracteres");
    return {};
}

// The marcar guard runs on every exit, including the early return and an exception. Objects are
// destroyed in reverse order, so fin runs first, then ruta is destroyed, then m_enviando is
// restored, and marcar runs last. Notices and rearming therefore happen with the send no longer
// flagged.
void TVPrincipal::enviarProgramado(const Entrada &entrada)
{
    bool marcada = false;
    QString errorMarca;
    const auto marcar = qScopeGuard([&] {
        // Only a message the route never accepted, and that marcarFallida marks, gets the notice.
        // The notice adds the reason from comprobarProgramado when there is one.
        if (!marcada && m_planificador.marcarFallida(entrada)) {
            QString texto = QStringLiteral("El mensaje programado a %1 para %2 no se ha enviado")
                                .arg(entrada.destinatario, fechaYHora(entrada.hora));
            if (const QString motivo = comprobarProgramado(entrada); !motivo.isEmpty())
                texto += QStringLiteral(" (%1)").arg(motivo);
            boxes::notice(this, texto + QStringLiteral(". Sigue en \"Mensajes programados\", "
                                                       "desde donde puedes enviarlo o "
                                                       "cambiar su hora."));
        }
        armarProgramados();
        if (m_ventanaProgramados)
            m_ventanaProgramados->actualizar();
    });
    // A failed check returns before any route exists or m_enviando is set; only marcar runs then.
    if (!comprobarProgramado(entrada).isEmpty())
        return;
    // m_enviando is true for the whole send and returns to its previous value when the scope ends.
    const QScopedValueRollback<bool> enviando(m_enviando, true);
    // ruta is destroyed after fin runs, so ponerEnCurso(nullptr) clears the pointer while the
    // route still exists.
    const std::unique_ptr<Ruta> ruta = rutas().ruta(entrada.clase);
    ponerEnCurso(ruta.get());
    const auto fin = qScopeGuard([this] {
        if (m_detenido)
            setPanel(0, QStringLiteral("Envío detenido: mensaje no enviado"));
        ponerEnCurso(nullptr);
    });
    TMensaje mensaje;
    if (entrada.clase == operadores::Clase::AmenaPolis && !porSms(entrada.clase)) {
        // The web form takes the number and the text as they were typed.
        mensaje.destinatario = entrada.destinatario;
        mensaje.mensaje = entrada.texto;
    } else {
        mensaje.setDestinatario(operadores::direccion(entrada.clase, entrada.destinatario));
        mensaje.setMensaje(operadores::unirLineas(MemoEdit::lines(entrada.texto)));
    }
    // Out of the file as soon as the route took it, before the log line.
    envio().enviar(*ruta, mensaje, [&] {
        // marcada is set before marcarEnviada, so a failure in marcarEnviada does not also report
        // the message as not sent. Its error is kept and shown after enviar returns.
        marcada = true;
        try {
            m_planificador.marcarEnviada(entrada);
        } catch (const Error &e) {
            errorMarca = e.text();
        }
    });
    if (!errorMarca.isEmpty())
        boxes::notice(this, errorMarca);
}

// Applies the send's checks to the compose panel; restantes below zero means the text is over the
// limit. Only an accepted dialog adds an entry.
void TVPrincipal::EnviarMasTardeClick()
{
    // The send's checks, on the message in the compose panel.
    if (Edit1->text().isEmpty()) {
        boxes::show(this, QStringLiteral("No hay destinatario"), kInformacion,
                    QMessageBox::Information);
        return;
    }
    if (m_estado.restantes < 0) {
        boxes::show(this, QStringLiteral("Al mensaje le sobran caracteres"), kInformacionSinPunto,
                    QMessageBox::Information);
        return;
    }
    avisoAirtel();
    TVEnviarMasTarde dialogo(this, m_color, m_opcionesEnvio.reloj);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    Entrada entrada;
    entrada.hora = dialogo.hora();
    // Any operator text other than the three operator names, "Sin Compañia" included, becomes
    // Correo.
    entrada.clase = operadores::clasificar(Combo->currentText());
    entrada.destinatario = Edit1->text();
    entrada.texto = Memo1->toPlainText();
    try {
        // The entry is written at the planner's path. On error, the compose panel is left
        // untouched.
        programados::anadir(m_planificador.ruta(), entrada);
    } catch (const Error &e) {
        boxes::notice(this, e.text());
        return;
    }
    setPanel(0, QStringLiteral("Mensaje programado para %1.").arg(fechaYHora(entrada.hora)));
    // Only the text is cleared; the recipient and operator stay. The reload then gives the new
    // entry to the planner and the timer.
    Memo1->clear();
    recargarProgramados();
}

// Opens the window modally. Its cambiados signal reloads the planner. Its enviarAhora signal sends
// one entry at once, unless a send is already flagged.
void TVPrincipal::ProgramadosClick()
{
    QPointer<TVProgramados> ventana =
        new TVProgramados(this, m_carpeta, m_color, m_opcionesEnvio.reloj);
    connect(ventana, &TVProgramados::cambiados, this,
            [this] { runHandler(this, [this] { recargarProgramados(); }); });
    connect(ventana, &TVProgramados::enviarAhora, this, [this](const Entrada &entrada) {
        runHandler(this, [this, entrada] {
            if (m_enviando) {
                boxes::notice(this, kEnvioEnCurso);
                return;
            }
            // Reloads before tomar, so the chosen entry is checked against what the planner loads
            // now.
            m_planificador.cargar();
            if (!m_planificador.tomar(entrada)) {
                // The notice says why tomar refused: either another send holds the entry, or the
                // entry is no longer there.
                boxes::notice(this, m_planificador.hayEnCurso() ? kEnvioEnCurso
                                                                : TVProgramados::kYaNoEsta);
                armarProgramados();
                return;
            }
            enviarProgramado(entrada);
        });
    });
    // Stored so enviarProgramado can refresh the open window after each send.
    m_ventanaProgramados = ventana;
    ventana->exec();
    // ventana is a QPointer: if the window was destroyed earlier, it is null, and deleting null
    // does nothing.
    delete ventana;
}

} // namespace pulsara
