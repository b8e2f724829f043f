/*
 * Keeps the in-memory schedule in step with the file and hands out one entry at a time. cargar
 * reads the file, and aplicar rebuilds the sorted list, dropping entries already sent and pruning
 * failed and in-flight marks that no longer match. tomarSiguiente or tomar set the single
 * in-flight entry, and marcarEnviada or marcarFallida clear it.
 */
#include "programados/Planificador.h"

#include "platform/Error.h"

#include <algorithm>

namespace pulsara
{

using programados::Entrada;

Planificador::Planificador(QString ruta, Reloj reloj)
    : m_ruta(std::move(ruta)), m_reloj(std::move(reloj)), m_inicio(m_reloj())
{
}

QString Planificador::cargar()
{
    programados::Lectura lectura = programados::leer(m_ruta);
    aplicar(std::move(lectura.entradas));
    return lectura.error;
}

void Planificador::aplicar(QList<Entrada> leidas)
{
    // removeOne drops one copy for each sent entry, so a second identical line in the file stays
    // scheduled.
    for (const Entrada &e : std::as_const(m_enviadasSinQuitar))
        leidas.removeOne(e);
    m_entradas = programados::ordenadas(std::move(leidas));
    // What is no longer in the file cannot fail or be in flight any more.
    m_fallidas.removeIf([this](const Entrada &e) { return !m_entradas.contains(e); });
    if (m_enCurso && !m_entradas.contains(*m_enCurso))
        m_enCurso.reset();
}

QList<Entrada> Planificador::atrasadas() const
{
    QList<Entrada> lista;
    for (const Entrada &e : m_entradas)
        if (e.hora <= m_inicio)
            lista.append(e);
    return lista;
}

bool Planificador::fallida(const Entrada &e) const
{
    return m_fallidas.contains(e);
}

bool Planificador::vaSola(const Entrada &e) const
{
    return e.hora > m_inicio && !fallida(e) && !(m_enCurso && *m_enCurso == e);
}

QList<Entrada> Planificador::pendientes() const
{
    const QDateTime ahora = m_reloj();
    QList<Entrada> lista;
    for (const Entrada &e : m_entradas)
        if (vaSola(e) && e.hora <= ahora)
            lista.append(e);
    return lista;
}

std::optional<Entrada> Planificador::tomarSiguiente()
{
    if (m_enCurso)
        return std::nullopt;
    const QList<Entrada> lista = pendientes();
    if (lista.isEmpty())
        return std::nullopt;
    // The list is in time order, so the earliest due entry goes first.
    m_enCurso = lista.first();
    return m_enCurso;
}

bool Planificador::tomar(const Entrada &entrada)
{
    if (m_enCurso || !m_entradas.contains(entrada))
        return false;
    m_enCurso = entrada;
    return true;
}

std::optional<QDateTime> Planificador::proxima() const
{
    // The list is in order of time: the first that goes by itself is the next.
    for (const Entrada &e : m_entradas)
        if (vaSola(e))
            return e.hora;
    return std::nullopt;
}

int Planificador::intervalo() const
{
    if (m_enCurso)
        return -1;
    const std::optional<QDateTime> cuando = proxima();
    if (!cuando)
        return -1;
    const qint64 ms = m_reloj().msecsTo(*cuando);
    // E.g. with the next message five minutes away, 300000 is clamped to 60000. A message already
    // due gives a negative wait, which is clamped to 0.
    return int(std::clamp<qint64>(ms, 0, kIntervaloMaximo));
}

void Planificador::marcarEnviada(const Entrada &entrada)
{
    if (m_enCurso && *m_enCurso == entrada)
        m_enCurso.reset();
    m_fallidas.removeOne(entrada);
    // Memory is updated before the file, so even when quitar throws, the entry no longer counts
    // here. m_enviadasSinQuitar keeps it out of later cargar calls too.
    m_entradas.removeOne(entrada);
    try {
        programados::quitar(m_ruta, entrada);
    } catch (const Error &) {
        m_enviadasSinQuitar.append(entrada);
        throw;
    }
}

bool Planificador::marcarFallida(const Entrada &entrada)
{
    // The in-flight mark is cleared even when false is returned, so the next look can go ahead.
    if (m_enCurso && *m_enCurso == entrada)
        m_enCurso.reset();
    if (fallida(entrada) || !m_entradas.contains(entrada))
        return false;
    m_fallidas.append(entrada);
    return true;
}

int Planificador::sinEnviar() const
{
    int n = 0;
    for (const Entrada &e : m_entradas)
        n += fallida(e) ? 1 : 0;
    return n;
}

} // namespace pulsara
