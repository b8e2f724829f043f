/*
 * Reads and writes the seven-line settings file. leer loads at most kTamMaximo bytes, cuts an
 * oversized file back to its last whole line and hands the bytes to analizar, which pulls the
 * lines out one by one through Lineas. grabar checks the texts and then writes what componer
 * builds. Lineas holds only a reference to the bytes, so they must outlive it.
 */
#include "settings/ArchivoSms.h"

#include "platform/Cp1252.h"
#include "platform/Durable.h"
#include "platform/Files.h"
#include "platform/SettingsFile.h"

#include <QDir>
#include <algorithm>

namespace pulsara::archivo_sms
{

namespace
{

// Reads one line after another from the bytes of a text file.
class Lineas
{
public:
    explicit Lineas(const QByteArray &bytes) : m_bytes(bytes) {}

    bool alFinal() const { return m_pos >= m_bytes.size(); }

    // Past the end it returns an empty string and leaves the position where it is, which is how
    // missing lines read as empty. For "ab\r\ncd" the first call gives "ab" and moves to 4, the
    // second gives "cd" and reaches the end.
    QString siguiente()
    {
        const qsizetype cr = m_bytes.indexOf('\r', m_pos);
        const qsizetype fin = cr < 0 ? m_bytes.size() : cr;
        const QString linea = cp1252::decode(m_bytes.constData() + m_pos, int(fin - m_pos));
        m_pos = fin;
        if (m_pos < m_bytes.size()) {
            ++m_pos;
            if (m_pos < m_bytes.size() && m_bytes.at(m_pos) == '\n')
                ++m_pos;
        }
        return linea;
    }

private:
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

} // namespace

Lectura analizar(const QByteArray &bytes)
{
    Lectura lectura;
    Ajustes &a = lectura.ajustes;
    Lineas lineas(bytes);
    a.servidor = lineas.siguiente();
    a.usuario = lineas.siguiente();
    a.nombre_remitente = lineas.siguiente();
    a.correo_remitente = lineas.siguiente();
    a.compania = lineas.siguiente();
    // The comparison is exact, so "verdadero" or "Verdadero " reads as false.
    a.aviso_visto = lineas.siguiente() == kVerdadero;
    // A file of exactly six lines, each ended by CR LF, is at its end here, so color stays absent.
    if (!lineas.alFinal()) {
        try {
            a.color = toInt32(lineas.siguiente());
        } catch (const ConvertError &e) {
            // color stays absent, and the six settings already read are kept.
            lectura.error = e.text();
        }
    }
    // leido is set even after a conversion error, because the first six settings are still valid.
    lectura.leido = true;
    return lectura;
}

QByteArray componer(const Ajustes &ajustes)
{
    const QString lineas[] = {
        ajustes.servidor,
        ajustes.usuario,
        ajustes.nombre_remitente,
        ajustes.correo_remitente,
        ajustes.compania,
        ajustes.aviso_visto ? kVerdadero : kFalso,
        QString::number(ajustes.color.value_or(kColorInicial)),
    };
    QByteArray bytes;
    for (const QString &linea : lineas) {
        bytes += cp1252::encode(linea);
        bytes += "\r\n";
    }
    return bytes;
}

Lectura leer(const QString &ruta)
{
    Lectura lectura;
    if (durable::missing(ruta))
        return lectura;
    QByteArray bytes;
    bool grande = false;
    try {
        RawFile f(ruta, RawFile::Mode::ReadOnly);
        const qint64 tam = f.size();
        grande = tam > kTamMaximo;
        bytes = f.read(std::min(tam, kTamMaximo));
        f.close();
    } catch (const IoError &e) {
        lectura.existe = true;
        lectura.error = e.text() + QLatin1Char('\n') + QDir::toNativeSeparators(ruta);
        return lectura;
    }
    // When the first kTamMaximo bytes hold no CR, lastIndexOf gives -1, nothing is left, and every
    // setting reads as empty.
    if (grande) {
        // As if the file ended after the last whole line within the limit.
        bytes.truncate(bytes.lastIndexOf('\r') + 1);
    }
    lectura = analizar(bytes);
    lectura.existe = true;
    // The size message replaces any conversion error that analizar reported.
    if (grande)
        lectura.error = QStringLiteral("El fichero \"%1\" está dañado: %2")
                            .arg(kFichero, settings_file::overCapText(kTamMaximo));
    return lectura;
}

void grabar(const QString &ruta, const Ajustes &ajustes)
{
    // The check comes after componer but before replaceFile, so a refused setting leaves the disk
    // untouched.
    const QByteArray bytes = componer(ajustes);
    // A CR ends a line: inside a setting it would shift the lines after it at the next
    // start. An LF alone is part of the text and comes back as it was.
    for (const QString *texto : {&ajustes.servidor, &ajustes.usuario, &ajustes.nombre_remitente,
                                 &ajustes.correo_remitente, &ajustes.compania}) {
        if (texto->contains(QLatin1Char('\r')))
            throw Error(QStringLiteral("Un ajuste tiene un salto de línea: no se graba \"%1\".")
                            .arg(kFichero));
    }
    replaceFile(ruta, bytes);
}

} // namespace pulsara::archivo_sms
