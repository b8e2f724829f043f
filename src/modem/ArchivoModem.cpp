/*
 * Reads and writes modem.ini. analizar turns the parsed [modem] section into Ajustes and keeps the
 * first problem found as a damage text, and componer writes Ajustes back as text. leer gives a
 * size-bounded file to the shared settings reader with these callbacks, and grabar checks that the
 * values would read back before handing the composed bytes to the shared writer.
 */
#include "modem/ArchivoModem.h"

#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/SettingsFile.h"
#include "telefono/ClienteTelefono.h"

namespace pulsara::archivo_modem
{

namespace
{

const QString kSeccion = QStringLiteral("modem");
const QString kViaTelefono = QStringLiteral("telefono");
const QString kViaServidor = QStringLiteral("servidorsms");
// A file written by hand holds a few short lines; anything larger is no settings file.
constexpr qint64 kTamMaximo = 64 * 1024;

// Builds the notice around what is wrong, naming the file and the fallback to the gateways.
QString danado(const QString &que)
{
    return QStringLiteral("El fichero \"%1\" está dañado: %2. Los SMS irán por la pasarela "
                          "del operador hasta corregirlo en Utilidades, Vía de envío.")
        .arg(kFichero, que);
}

} // namespace

bool prefijoValido(const QString &prefijo)
{
    if (prefijo.isEmpty())
        return true;
    // The length counts the plus sign: "+34" has 3 characters, within 2 to 5, so 1 to 4 digits
    // follow it.
    if (prefijo.size() < 2 || prefijo.size() > 5 || prefijo.front() != QLatin1Char('+'))
        return false;
    for (qsizetype i = 1; i < prefijo.size(); ++i)
        if (prefijo[i] < QLatin1Char('0') || prefijo[i] > QLatin1Char('9'))
            return false;
    return true;
}

Lectura analizar(const QByteArray &bytes)
{
    Lectura lectura;
    Ajustes &a = lectura.ajustes;
    const settings_file::Ini ini = settings_file::parseIni(
        bytes, kSeccion,
        {QStringLiteral("usar"), QStringLiteral("modem"), QStringLiteral("prefijo"),
         QStringLiteral("via"), QStringLiteral("telefono")});
    QString error = ini.damage;
    // Only the first bad line is reported, and only when parseIni found no damage of its own,
    // because error starts as ini.damage.
    auto fallo = [&error](const settings_file::Entry &e, const QString &que) {
        if (error.isEmpty())
            error = settings_file::lineText(e.line, que);
    };
    bool usar = false;
    Via via = Via::Pasarela;
    for (const settings_file::Entry &e : ini.entries) {
        if (e.key == QLatin1String("usar")) {
            // Case is ignored only for usar, so TRUE and False pass; the via values are compared
            // exactly as written.
            const QString v = e.value.toLower();
            if (v == QLatin1String("true") || v == QLatin1String("false"))
                usar = v == QLatin1String("true");
            else
                fallo(e, QStringLiteral("\"usar\" debe ser true o false"));
        } else if (e.key == QLatin1String("modem")) {
            a.modem = e.value;
        } else if (e.key == QLatin1String("via")) {
            if (e.value == kViaTelefono)
                via = Via::Telefono;
            else if (e.value == kViaServidor)
                via = Via::ServidorSms;
            else
                fallo(e, QStringLiteral("\"via\" debe ser telefono o servidorsms"));
        } else if (e.key == QLatin1String("telefono")) {
            if (e.value.isEmpty() || ClienteTelefono::idValido(e.value))
                a.telefono = e.value;
            else
                fallo(e, QStringLiteral("\"telefono\" no es un identificador de KDE Connect"));
        } else if (prefijoValido(e.value)) {
            a.prefijo = e.value;
        } else {
            fallo(e, QStringLiteral("\"prefijo\" debe ser + y de 1 a 4 cifras, o nada"));
        }
    }
    // A way named by "via" goes before the modem's "usar".
    a.via = via != Via::Pasarela ? via : usar ? Via::Modem : Via::Pasarela;
    if (!error.isEmpty()) {
        lectura.error = danado(error);
        a.via = Via::Pasarela;
    }
    // leido is set even for a damaged file, since its text was read.
    lectura.leido = true;
    return lectura;
}

QByteArray componer(const Ajustes &ajustes)
{
    QByteArray bytes;
    bytes += "[modem]\n";
    // usar is derived from via, so a file written for the paired phone or the server says
    // usar=false.
    bytes += "usar=" + QByteArray(ajustes.usar() ? "true" : "false") + '\n';
    bytes += "modem=" + ajustes.modem.toUtf8() + '\n';
    bytes += "prefijo=" + ajustes.prefijo.toUtf8() + '\n';
    // The keys of the newer ways only where they were chosen: the file of a user of the modem
    // or the gateways stays as it always was.
    if (ajustes.via == Via::Telefono)
        bytes += "via=" + kViaTelefono.toUtf8() + '\n';
    else if (ajustes.via == Via::ServidorSms)
        bytes += "via=" + kViaServidor.toUtf8() + '\n';
    if (!ajustes.telefono.isEmpty())
        bytes += "telefono=" + ajustes.telefono.toUtf8() + '\n';
    return bytes;
}

Lectura leer(const QString &ruta)
{
    // Gives the shared reader the 64 KiB limit, the parser, and danado for its damage texts.
    return settings_file::readWhole<Lectura>(ruta, kTamMaximo, analizar, danado);
}

void grabar(const QString &ruta, const Ajustes &ajustes)
{
    // What is written must read back the same.
    const bool valido = prefijoValido(ajustes.prefijo) &&
                        settings_file::valueReadsBack(ajustes.modem) &&
                        (ajustes.telefono.isEmpty() || ClienteTelefono::idValido(ajustes.telefono));
    settings_file::write(ruta, kFichero, valido, componer(ajustes));
}

} // namespace pulsara::archivo_modem
