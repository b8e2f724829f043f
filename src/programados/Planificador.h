#pragma once

#include "programados/ArchivoProgramados.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace pulsara
{

// When the scheduled messages go: which are due, which one goes next, and when to look
// again, over the file's list and a clock of its own (the wall clock in the program, a
// clock the test moves by hand in the tests). It sends nothing itself: whoever sends takes
// one entry at a time with tomarSiguiente and tells how it went.
//
// Exactly once. A message leaves the file right after its route accepted it, before the log
// line: marcarEnviada takes it out of "programados.txt" and waits until that is on the disk.
// A kill between the route's acceptance and that removal leaves the message in the file,
// and it goes again at the next start: of all the messages, only the one in flight at the
// kill can go twice, and only once more. Taking it out before the send instead would lose
// it whenever the send then failed or was cut short, which is worse than a repeat, and the
// route cannot take a message and its mark in one step. Only one message is in flight at a
// time, so no more than that one can be repeated.
//
// A message whose send failed stays in the file and is not tried again while the program
// runs (the user is told once, and may send it by hand or give it another time); at the
// next start it is one of those whose time has passed.
class Planificador
{
public:
    using Reloj = std::function<QDateTime()>;

    // Looks at the clock once for the start: what is due by then was due while the program
    // was closed, and is offered in the start question instead of going by itself.
    Planificador(QString ruta, Reloj reloj);

    const QString &ruta() const { return m_ruta; }

    // Reads the file again, after a change made elsewhere (a window, the user). Returns the
    // error of a damaged file (then nothing is scheduled), an empty text otherwise.
    QString cargar();

    // Every message still scheduled, by time (file order within a second).
    const QList<programados::Entrada> &entradas() const { return m_entradas; }
    // Those whose time had passed at the start, for the start question.
    QList<programados::Entrada> atrasadas() const;
    // Those that are due now and go by themselves: time after the start and not later than
    // now, neither failed nor in flight. In the order they go.
    QList<programados::Entrada> pendientes() const;
    // The first pending message, now in flight until marcarEnviada or marcarFallida; nullopt
    // when none is due or one is already in flight.
    std::optional<programados::Entrada> tomarSiguiente();
    // Takes this message in flight by hand ("Enviar ahora", "Sí" to the start question),
    // whatever its time: false when a message is already in flight (the user waits for it)
    // or this one is no longer scheduled (it went meanwhile).
    bool tomar(const programados::Entrada &entrada);
    // Whether a message is in flight.
    bool hayEnCurso() const { return m_enCurso.has_value(); }
    // The time of the next message that will go by itself, the ones already due included;
    // nullopt when none will.
    std::optional<QDateTime> proxima() const;
    // Milliseconds until the next look: until proxima(), at most kIntervaloMaximo, 0 when a
    // message is already due; -1 when there is nothing to wait for or a message is in flight
    // (look again once it is marked).
    int intervalo() const;

    // The route accepted the message: out of the file, on the disk. When the file cannot be
    // written the error is thrown, and the message is still never sent again in this run.
    void marcarEnviada(const programados::Entrada &entrada);
    // The send failed: the message stays scheduled and waits for the user. True the first
    // time this message fails in this run (tell the user once).
    bool marcarFallida(const programados::Entrada &entrada);

    // Messages still scheduled (the quit question).
    int cuantas() const { return int(m_entradas.size()); }
    // Failed messages still scheduled (the tray icon's tooltip).
    int sinEnviar() const;

    // The longest wait between two looks at the clock: a wall clock put forward or back,
    // or a machine woken from sleep, is noticed within this time.
    static constexpr int kIntervaloMaximo = 60 * 1000;

private:
    bool fallida(const programados::Entrada &e) const;
    bool vaSola(const programados::Entrada &e) const;
    void aplicar(QList<programados::Entrada> leidas);

    QString m_ruta;
    Reloj m_reloj;
    QDateTime m_inicio;
    QList<programados::Entrada> m_entradas;
    QList<programados::Entrada> m_fallidas;
    // Sent, but the file could not be written: left out of every list while the program runs.
    QList<programados::Entrada> m_enviadasSinQuitar;
    std::optional<programados::Entrada> m_enCurso;
};

} // namespace pulsara
