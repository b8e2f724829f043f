#include "store/EnvioAlmacenados.h"

#include "core/RegistroEnvios.h"
#include "platform/Durable.h"
#include "platform/Files.h"
#include "store/Almacen.h"
#include "store/Lote.h"

namespace pulsara
{

namespace
{

QString noModificable(const QString &motivo)
{
    return QStringLiteral("No se puede escribir en \"%1\" (%2): no se envía ningún mensaje, "
                          "porque luego no se podrían quitar de allí los enviados.")
        .arg(almacen::kFichero, motivo);
}

QString danado(qint64 registro)
{
    return QStringLiteral("El archivo \"%1\" está dañado: el mensaje %2 no es válido. No se "
                          "envía ningún mensaje; revísalo en \"Editar/Borrar Mensajes "
                          "Almacenados\".")
        .arg(almacen::kFichero)
        .arg(registro);
}

QString sinMarca(const QString &motivo)
{
    return QStringLiteral("No se puede crear \"%1\" junto a \"%2\" (%3): no se envía ningún "
                          "mensaje.")
        .arg(lote::kEnCurso, almacen::kFichero, motivo);
}

} // namespace

EnvioAlmacenados::EnvioAlmacenados(const QString &ruta, const QString &temporal)
    : m_ruta(ruta), m_temporal(temporal)
{
}

qint64 EnvioAlmacenados::registros() const
{
    return m_fichero.size() / almacen::kTamRegistro;
}

void EnvioAlmacenados::comprobar()
{
    m_fichero.close();
    lote::recuperar(m_ruta, m_temporal);
    // The last message went in the batch that was cut short: nothing is left to send.
    if (!fileExists(m_ruta)) {
        m_comprobado = true;
        return;
    }
    try {
        m_fichero.open(m_ruta, RawFile::Mode::ReadWrite);
    } catch (const IoError &e) {
        throw Error(noModificable(e.text()));
    }
    const lote::Examen examen = lote::examinar(m_ruta);
    if (examen.danado != 0) {
        m_fichero.close();
        throw Error(danado(examen.danado));
    }
    m_comprobado = true;
}

bool EnvioAlmacenados::enviar(const Pasos &pasos)
{
    if (!m_comprobado)
        comprobar();
    m_leidos = 0;
    m_noEnviados = 0;
    m_aceptados = 0;
    m_sinRegistrar = 0;
    m_vacios = 0;
    m_motivoRegistro.clear();
    m_errorMarca.clear();
    if (!m_fichero.isOpen())
        return pasos.conectado();
    const QString enCurso = lote::rutaEnCurso(m_ruta);
    try {
        durable::createSynced(enCurso);
        m_enCurso = true;
    } catch (const IoError &e) {
        // In a folder the user may not write, the marks are found by looking at the store.
        if (durable::folderWritable(durable::folderOf(enCurso)))
            throw Error(sinMarca(e.text()));
    }
    constexpr qint64 R = almacen::kTamRegistro;
    while (pasos.conectado() && m_leidos < registros()) {
        const qint64 n = m_leidos++;
        const QByteArray registro = m_fichero.readAt(n * R, R);
        if (uchar(registro[0]) == lote::kMarcaEnviado)
            continue; // taken by the server already
        if (registro.count('\0') == R) {
            // Left zero-filled by a power cut: it carries nothing to send. Marked as a message
            // taken, it goes out of the store with them; unmarked, it waits for the next batch.
            try {
                m_fichero.writeAtSynced(n * R, QByteArray(1, char(lote::kMarcaEnviado)));
                ++m_vacios;
            } catch (const IoError &) {
            }
            continue;
        }
        const TMensaje mensaje = almacen::decodificar(registro.constData());
        if (pasos.enviar(mensaje)) {
            ++m_aceptados;
            // The log line goes before the mark. The other way round, a kill between the two
            // would leave a message the server took with no line, and its line could not be
            // written afterwards: the mark overwrites the recipient's length, and a line in the
            // log names no record, so a later look could not tell a missing line from a
            // message sent twice with the same text. In this order a kill between the line and
            // the mark sends the message again, as a kill between the server's acceptance and
            // the mark always did: the one message in flight may go twice, each time with its
            // line, and every message the server took has one.
            try {
                pasos.registrar(mensaje);
            } catch (const Error &e) {
                if (m_sinRegistrar++ == 0)
                    m_motivoRegistro = e.text();
            }
            try {
                m_fichero.writeAtSynced(n * R, QByteArray(1, char(lote::kMarcaEnviado)));
            } catch (const IoError &e) {
                // Without its mark the message would go again: nothing more is sent.
                m_errorMarca = e.text();
                pasos.cortar();
            }
        } else {
            ++m_noEnviados;
        }
        pasos.esperar(kEsperaMensajeMs);
        pasos.progreso(m_aceptados, int(qMin<qint64>(registros(), INT32_MAX)));
        if (!m_errorMarca.isEmpty())
            break;
        if (pasos.saliendo())
            pasos.cortar();
    }
    return m_errorMarca.isEmpty() && pasos.conectado();
}

QString EnvioAlmacenados::aviso() const
{
    QStringList partes;
    if (m_vacios > 0)
        partes << QStringLiteral("Se han quitado de \"%1\" %2 registro(s) vacío(s): no tenían "
                                 "destinatario ni texto.")
                      .arg(almacen::kFichero)
                      .arg(m_vacios);
    if (m_sinRegistrar > 0)
        partes << QStringLiteral("No se ha podido escribir en \"%1\" (%2): %3 mensaje(s) "
                                 "enviado(s) no constan en el registro.")
                      .arg(registro::kFichero, m_motivoRegistro)
                      .arg(m_sinRegistrar);
    if (!m_errorMarca.isEmpty())
        partes << QStringLiteral("No se ha podido anotar en \"%1\" un mensaje ya enviado (%2): "
                                 "el envío se ha detenido y ese mensaje podría enviarse otra "
                                 "vez.")
                      .arg(almacen::kFichero, m_errorMarca);
    return partes.join(QLatin1Char('\n'));
}

int EnvioAlmacenados::terminar(bool todoLeido)
{
    m_fichero.close();
    const int quedan =
        lote::recortar(m_ruta, todoLeido ? lote::SiQuedaVacio::Borrar : lote::SiQuedaVacio::Dejar);
    if (m_enCurso) {
        durable::removeSynced(lote::rutaEnCurso(m_ruta));
        m_enCurso = false;
    }
    return quedan;
}

} // namespace pulsara
