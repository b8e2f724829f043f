/*
 * Reads and writes the file that holds the mail server's port, security, authentication, login and
 * whether to remember the password. analizar checks each entry the generic INI parser returns,
 * keeps only the first fault and turns it into one "damaged" message. Even when it reports an
 * error, it returns the settings it could take, with the port defaulting from the security. grabar
 * rewrites the whole file through QSettings and throws Error on failure.
 */
#include "security/ServidorIni.h"

#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/SettingsFile.h"

#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <cctype>
#include <optional>

namespace pulsara::servidor_ini
{

namespace
{

// The only INI group read and written.
const QString kGrupo = QStringLiteral("servidor");
// A file written by hand holds a few short lines; anything larger is no settings file.
constexpr qint64 kTamMaximo = 64 * 1024;

// Ninguna, and any value outside the three cases, gives "ninguna".
QString textoSeguridad(Seguridad seguridad)
{
    switch (seguridad) {
    case Seguridad::StartTls:
        return QStringLiteral("starttls");
    case Seguridad::Tls:
        return QStringLiteral("tls");
    case Seguridad::Ninguna:
        break;
    }
    return QStringLiteral("ninguna");
}

QString danado(const QString &que)
{
    // %1 is the file's name and %2 the description of the fault.
    return QStringLiteral("El fichero \"%1\" está dañado: %2. Corrígelo en Utilidades, "
                          "Conexión segura.")
        .arg(kFichero, que);
}

// "true" or "false", any case.
std::optional<bool> booleano(const QString &texto)
{
    // Compared in lower case, so "TRUE" and "False" count; anything else, the empty text included,
    // gives nothing.
    const QString t = texto.toLower();
    if (t == QLatin1String("true") || t == QLatin1String("false"))
        return t == QLatin1String("true");
    return std::nullopt;
}

// A text as the writer (QSettings) puts it: in double quotes when it has spaces at its ends
// or a comma, semicolon or equals sign; a backslash before a quote, a backslash and the
// control characters; a leading "@" doubled. Nothing for anything it does not write that way.
std::optional<QString> textoEscrito(const QString &valor)
{
    QStringView v(valor);
    // Quotes count only as a pair around the whole value; inside them, commas and semicolons are
    // plain characters.
    const bool comillas = v.size() >= 2 && v.front() == u'"' && v.back() == u'"';
    if (comillas)
        v = v.mid(1, v.size() - 2);
    QString texto;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        // An inner quote is always refused, as is an unquoted comma or semicolon: "a,b" fails,
        // while "\"a,b\"" gives a,b.
        if (c == u'"' || (!comillas && (c == u',' || c == u';')))
            return std::nullopt;
        if (c != u'\\') {
            texto += c;
            continue;
        }
        if (++i == v.size())
            return std::nullopt;
        // The letter's position in kEscapes picks the character at the same position in
        // kCaracteres.
        static const QString kEscapes = QStringLiteral("abfnrtv\\\"'?");
        static const QString kCaracteres = QStringLiteral("\a\b\f\n\r\t\v\\\"'?");
        const qsizetype e = kEscapes.indexOf(v[i]);
        if (e >= 0) {
            texto += kCaracteres[e];
            continue;
        }
        if (v[i] != u'x')
            return std::nullopt;
        qsizetype fin = i + 1;
        // Takes at most four hex digits after the x, so "\x41" gives 'A' and a fifth digit stays
        // as text.
        while (fin < v.size() && fin - i <= 4 && std::isxdigit(v[fin].toLatin1()))
            ++fin;
        bool bien = false;
        const uint codigo = v.mid(i + 1, fin - i - 1).toUInt(&bien, 16);
        // An x with no hex digit after it fails here, since the empty text is no number.
        if (!bien)
            return std::nullopt;
        texto += QChar(char16_t(codigo));
        i = fin - 1;
    }
    // Checked on the decoded text: "@@x" gives "@x", and a single leading "@" is refused.
    if (texto.startsWith(QLatin1Char('@'))) {
        if (!texto.startsWith(QLatin1String("@@")))
            return std::nullopt;
        texto.remove(0, 1);
    }
    return texto;
}

} // namespace

quint16 puertoHabitual(Seguridad seguridad)
{
    switch (seguridad) {
    case Seguridad::StartTls:
        return 587;
    case Seguridad::Tls:
        return 465;
    case Seguridad::Ninguna:
        break;
    }
    // Ninguna, and any value outside the three cases, gives the plain SMTP port.
    return 25;
}

Lectura analizar(const QByteArray &bytes)
{
    Lectura lectura;
    Ajustes &a = lectura.ajustes;
    const settings_file::Ini ini = settings_file::parseIni(
        bytes, kGrupo,
        {QStringLiteral("puerto"), QStringLiteral("seguridad"), QStringLiteral("autenticacion"),
         QStringLiteral("login"), QStringLiteral("recordar")});
    // A damage reported by the parser comes before any fault found here.
    QString error = ini.damage;
    auto fallo = [&error](const settings_file::Entry &e, const QString &que) {
        // Only the first fault is reported; later ones are still skipped but not recorded.
        if (error.isEmpty())
            error = settings_file::lineText(e.line, que);
    };
    // The port depends on the security, which may come after it.
    std::optional<quint16> puerto;
    for (const settings_file::Entry &e : ini.entries) {
        if (e.key == QLatin1String("seguridad")) {
            const QString t = e.value.toLower();
            if (t == QLatin1String("ninguna"))
                a.seguridad = Seguridad::Ninguna;
            else if (t == QLatin1String("starttls"))
                a.seguridad = Seguridad::StartTls;
            else if (t == QLatin1String("tls"))
                a.seguridad = Seguridad::Tls;
            else
                fallo(e, QStringLiteral("\"seguridad\" debe ser ninguna, starttls o tls"));
        } else if (e.key == QLatin1String("puerto")) {
            bool numero = false;
            // "0443" passes as 443, while " 25", "+25" or an empty value fail the digits check or
            // toInt.
            const int p = e.value.toInt(&numero, 10);
            // Digits alone: toInt takes a sign and spaces too.
            const bool cifras =
                std::all_of(e.value.cbegin(), e.value.cend(), [](QChar c) { return c.isDigit(); });
            if (numero && cifras && p >= 1 && p <= 65535)
                puerto = quint16(p);
            else
                fallo(e, QStringLiteral("\"puerto\" debe ser un número de 1 a 65535"));
        } else if (e.key == QLatin1String("login")) {
            if (const std::optional<QString> login = textoEscrito(e.value))
                a.login = *login;
            else
                fallo(e, QStringLiteral("\"login\" no se entiende; se espera el usuario, entre "
                                        "comillas si lleva comas o punto y coma"));
        } else {
            // Any key that is not seguridad, puerto or login sets recordar unless it is
            // autenticacion.
            bool &valor = e.key == QLatin1String("autenticacion") ? a.autenticacion : a.recordar;
            if (const std::optional<bool> b = booleano(e.value))
                valor = *b;
            else
                fallo(e, QStringLiteral("\"%1\" debe ser true o false").arg(e.key));
        }
    }
    // Without a valid port the security decides it, wherever it came in the file: tls alone gives
    // 465.
    a.puerto = puerto.value_or(puertoHabitual(a.seguridad));
    if (!error.isEmpty())
        lectura.error = danado(error);
    // Set even with an error, so the caller gets both the settings taken and the error text.
    lectura.leido = true;
    return lectura;
}

Lectura leer(const QString &ruta)
{
    // Anything under the name counts, a link included: a link that leads nowhere is no
    // missing file, and the plain exchange is never fallen back to.
    return settings_file::readWhole<Lectura>(ruta, kTamMaximo, analizar, danado);
}

void grabar(const QString &ruta, const Ajustes &ajustes)
{
    const QFileInfo info(ruta);
    // A directory or other non-file under the name is refused before QSettings touches it.
    if (info.exists() && !info.isFile())
        throw Error(QStringLiteral("No se ha podido grabar \"%1\"").arg(kFichero));
    {
        QSettings ini(ruta, QSettings::IniFormat);
        // Every key goes, other groups included, so the file holds only what is written below.
        ini.clear();
        ini.beginGroup(kGrupo);
        ini.setValue(QStringLiteral("puerto"), int(ajustes.puerto));
        ini.setValue(QStringLiteral("seguridad"), textoSeguridad(ajustes.seguridad));
        ini.setValue(QStringLiteral("autenticacion"), ajustes.autenticacion);
        ini.setValue(QStringLiteral("login"), ajustes.login);
        ini.setValue(QStringLiteral("recordar"), ajustes.recordar);
        ini.endGroup();
        // Writes now, so status() reflects the write before the block ends.
        ini.sync();
        if (ini.status() == QSettings::NoError)
            return;
    }
    // QSettings has been destroyed at the end of the block before this is thrown.
    throw Error(QStringLiteral("No se ha podido grabar \"%1\"").arg(kFichero));
}

} // namespace pulsara::servidor_ini
