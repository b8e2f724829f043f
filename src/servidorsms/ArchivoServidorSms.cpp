/*
 * Reads, checks and writes "servidorsms.ini". analizar lets settings_file::parseIni accept only
 * the five known keys, then checks each value. At the first problem it drops every setting back to
 * the defaults and builds the notice with danado. leer hands the size limit, analizar and danado
 * to settings_file::readWhole. grabar builds the bytes with componer and hands
 * settings_file::write a flag telling whether analizar would accept them. problemaDireccion is
 * shared with the SMS route, which checks the address again before sending.
 */
#include "servidorsms/ArchivoServidorSms.h"

#include "platform/Error.h"
#include "platform/SettingsFile.h"
#include "platform/FileReplacement.h"

#include <QUrl>

namespace pulsara::archivo_servidor_sms
{

namespace
{

const QString kSeccion = QStringLiteral("servidorsms");

// Wraps a reason into the full notice, naming the file and where the user can mend it.
QString danado(const QString &que)
{
    return QStringLiteral("El fichero \"%1\" está dañado: %2. El servidor de SMS no se usará "
                          "hasta corregirlo en Utilidades, Vía de envío.")
        .arg(kFichero, que);
}

} // namespace

QString problemaDireccion(const QString &direccion)
{
    const QUrl url(direccion, QUrl::StrictMode);
    if (!url.isValid() || direccion.contains(QLatin1Char(' ')))
        return QStringLiteral("la dirección no es válida");
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return QStringLiteral("la dirección debe empezar por http:// o https://");
    if (url.host().isEmpty())
        return QStringLiteral("la dirección no tiene servidor");
    // The password goes through the keyring only, never in an address kept in a file.
    if (!url.userInfo().isEmpty())
        return QStringLiteral("la dirección no puede llevar usuario ni contraseña");
    if (url.hasFragment())
        return QStringLiteral("la dirección no puede llevar \"#\"");
    return {};
}

Lectura analizar(const QByteArray &bytes)
{
    Lectura lectura;
    Ajustes &a = lectura.ajustes;
    // Resetting ajustes to defaults means a damaged file never gives a mix of read and default
    // values. It returns lectura so each check can end with return fallo(...).
    auto fallo = [&lectura](const QString &que) {
        lectura.error = danado(que);
        lectura.ajustes = Ajustes();
        return lectura;
    };

    const settings_file::Ini ini = settings_file::parseIni(
        bytes, kSeccion,
        {QStringLiteral("direccion"), QStringLiteral("usuario"), QStringLiteral("remitente"),
         QStringLiteral("smsc"), QStringLiteral("recordar")});
    // Structural damage reported by parseIni, such as a key not in the list, is reported before
    // any value is looked at.
    if (!ini.damage.isEmpty())
        return fallo(ini.damage);
    for (const settings_file::Entry &e : ini.entries) {
        // A value with control characters could not be written back and read the same, so it is
        // refused on reading too.
        if (!settings_file::valueReadsBack(e.value))
            return fallo(settings_file::lineText(
                e.line,
                QStringLiteral("el valor de \"%1\" lleva caracteres de control").arg(e.key)));
        if (e.key == QLatin1String("direccion")) {
            const QString problema = problemaDireccion(e.value);
            if (!problema.isEmpty())
                return fallo(problema);
            a.direccion = e.value;
        } else if (e.key == QLatin1String("usuario")) {
            a.usuario = e.value;
        } else if (e.key == QLatin1String("remitente")) {
            a.remitente = e.value;
        } else if (e.key == QLatin1String("smsc")) {
            a.smsc = e.value;
        } else if (e.key == QLatin1String("recordar")) {
            // Case-insensitive: "TRUE" and "False" are accepted; anything else damages the file.
            const QString v = e.value.toLower();
            if (v != QLatin1String("true") && v != QLatin1String("false"))
                return fallo(QStringLiteral("\"recordar\" debe ser true o false"));
            a.recordar = v == QLatin1String("true");
        }
    }
    return lectura;
}

QByteArray componer(const Ajustes &ajustes)
{
    QByteArray bytes;
    // All five keys are always written, empty ones included, each line ended by LF.
    bytes += "[servidorsms]\n";
    bytes += "direccion=" + ajustes.direccion.toUtf8() + '\n';
    bytes += "usuario=" + ajustes.usuario.toUtf8() + '\n';
    bytes += "remitente=" + ajustes.remitente.toUtf8() + '\n';
    bytes += "smsc=" + ajustes.smsc.toUtf8() + '\n';
    bytes += "recordar=" + QByteArray(ajustes.recordar ? "true" : "false") + '\n';
    return bytes;
}

Lectura leer(const QString &ruta)
{
    return settings_file::readWhole<Lectura>(ruta, kTamMaximo, analizar, danado);
}

void grabar(const QString &ruta, const Ajustes &ajustes)
{
    using settings_file::valueReadsBack;
    // What is written must read back the same.
    const bool valido = problemaDireccion(ajustes.direccion).isEmpty() &&
                        valueReadsBack(ajustes.direccion) && valueReadsBack(ajustes.usuario) &&
                        valueReadsBack(ajustes.remitente) && valueReadsBack(ajustes.smsc);
    settings_file::write(ruta, kFichero, valido, componer(ajustes));
}

} // namespace pulsara::archivo_servidor_sms
