/*
 * Reads D-Bus reply values only after checking their exact metatype or marshalled signature, so an
 * unexpected shape yields nothing. Basic types go through exacto, and lists and dictionaries go
 * through compuesto unless they already arrived as Qt containers. unaLinea separately reduces
 * outside text to one line.
 */
#include "platform/LecturaBus.h"

#include <QDBusArgument>
#include <QDBusVariant>

namespace pulsara::lectura_bus
{

namespace
{

// Line ends are CR, LF, NEL and the Unicode line and paragraph separators.
bool finDeLinea(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x85) ||
           c == QChar(QChar::LineSeparator) || c == QChar(QChar::ParagraphSeparator);
}

} // namespace

std::optional<QDBusArgument> compuesto(const QVariant &valor, QLatin1String firma)
{
    const std::optional<QDBusArgument> arg = exacto<QDBusArgument>(valor);
    // An argument with no current type has nothing to read and is refused before its signature is
    // compared.
    if (!arg || arg->currentType() == QDBusArgument::UnknownType ||
        arg->currentSignature() != firma)
        return std::nullopt;
    return arg;
}

bool servicioAusente(const QDBusError &error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
        return true;
    default:
        return false;
    }
}

bool sinRespuesta(const QDBusError &error)
{
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::TimedOut ||
           error.type() == QDBusError::Timeout;
}

std::optional<QVariant> unico(const QDBusMessage &respuesta)
{
    if (respuesta.type() != QDBusMessage::ReplyMessage || respuesta.arguments().size() != 1)
        return std::nullopt;
    return respuesta.arguments().constFirst();
}

std::optional<bool> booleano(const QVariant &valor)
{
    return exacto<bool>(valor);
}

std::optional<QString> texto(const QVariant &valor)
{
    return exacto<QString>(valor);
}

std::optional<QStringList> textos(const QVariant &valor)
{
    // A value already demarshalled into a Qt list is taken as it is.
    if (valor.metaType() == QMetaType::fromType<QStringList>())
        return valor.toStringList();
    const std::optional<QDBusArgument> arg = compuesto(valor, QLatin1String("as"));
    if (!arg)
        return std::nullopt;
    QStringList lista;
    *arg >> lista;
    return lista;
}

std::optional<QVariantMap> propiedades(const QVariant &valor)
{
    if (valor.metaType() == QMetaType::fromType<QVariantMap>())
        return valor.toMap();
    const std::optional<QDBusArgument> arg = compuesto(valor, QLatin1String("a{sv}"));
    if (!arg)
        return std::nullopt;
    QVariantMap mapa;
    *arg >> mapa;
    return mapa;
}

QString unaLinea(const QString &texto, int capacidad)
{
    // Blank lines before the first one with words are passed over.
    QString linea;
    for (const QChar c : texto) {
        if (finDeLinea(c)) {
            // A line break ends the scan only once the line holds something besides blanks;
            // otherwise the blank line is dropped and the next one starts afresh.
            if (!linea.trimmed().isEmpty())
                break;
            linea.clear();
            continue;
        }
        // Controls other than line ends, a tab among them, become spaces.
        linea += c.category() == QChar::Other_Control ? QChar(QLatin1Char(' ')) : c;
    }
    linea = linea.trimmed();
    // For capacidad 10, "abcdefghijklmn" keeps seven characters plus "...", ten in all; a cut with
    // capacidad below 3 leaves "..." alone.
    if (linea.size() > capacidad)
        linea = linea.left(std::max(capacidad - 3, 0)).trimmed() + QStringLiteral("...");
    return linea;
}

} // namespace pulsara::lectura_bus
