#include "store/EnvioAlmacenados.h"

#include "store/Almacen.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

namespace pulsara
{

EnvioAlmacenados::EnvioAlmacenados(const QString &ruta, const QString &temporal)
    : m_ruta(ruta), m_temporal(temporal)
{
}

qint64 EnvioAlmacenados::registros() const
{
    return m_fichero.size() / almacen::kTamRegistro;
}

bool EnvioAlmacenados::enviar(const Pasos &pasos)
{
    m_fichero.open(m_ruta, RawFile::Mode::ReadWrite);
    m_leidos = 0;
    m_fallidos.clear();
    m_noEnviados = 0;
    while (pasos.conectado() && m_leidos < registros()) {
        m_fichero.seek(m_leidos * almacen::kTamRegistro);
        const QByteArray registro = m_fichero.read(almacen::kTamRegistro);
        ++m_leidos;
        const TMensaje mensaje = almacen::decodificar(registro.constData());
        if (pasos.enviar(mensaje)) {
            pasos.registrar(mensaje);
        } else {
            m_fallidos.append(registro);
            ++m_noEnviados;
        }
        pasos.esperar(kEsperaMensajeMs);
        pasos.progreso(int(m_leidos), int(qMin<qint64>(registros(), INT32_MAX)));
        if (pasos.saliendo())
            pasos.cortar();
    }
    return pasos.conectado();
}

int EnvioAlmacenados::terminar(bool todoLeido)
{
    // Records stored after the last one read, up to the last whole record.
    const qint64 resto = registros() - m_leidos;
    QByteArray quedan = m_fallidos;
    if (resto > 0) {
        m_fichero.seek(m_leidos * almacen::kTamRegistro);
        quedan.append(m_fichero.read(resto * almacen::kTamRegistro));
    }
    m_fichero.close();
    if (todoLeido && quedan.isEmpty()) {
        almacen::borrarFichero(m_ruta);
        return 0;
    }
    RawFile temporal(m_temporal, RawFile::Mode::Create);
    temporal.write(quedan);
    temporal.close();
    if (std::rename(QFile::encodeName(m_temporal).constData(),
                    QFile::encodeName(m_ruta).constData()) != 0)
        throw IoError::fromErrno(errno);
    return int(quedan.size() / almacen::kTamRegistro);
}

} // namespace pulsara
