/*
 * Decodes the bytes as strict UTF-8, then walks the lines one by one, skipping blanks and comments
 * and accepting only the header of the wanted section and key=value lines after it. The first
 * fault ends the read with no entries and a Spanish notice naming the line.
 */
#include "platform/StrictIni.h"

#include <QStringDecoder>

namespace pulsara::strict_ini
{

Section read(const QByteArray &bytes, const QString &name)
{
    Section section;
    // Clears what was gathered so far, so an error never comes with a partial list.
    auto fail = [&section](const QString &what) {
        section.entries.clear();
        section.error = what;
        return section;
    };

    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return fail(QStringLiteral("no es texto UTF-8"));

    bool inSection = false;
    // Splitting on LF alone leaves the CR of a CR LF line end, which trimmed() then removes:
    // "a=1\r" becomes "a=1".
    const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QStringView line = lines[n].trimmed();
        if (line.isEmpty() || line.front() == QLatin1Char(';') || line.front() == QLatin1Char('#'))
            continue;
        if (line.front() == QLatin1Char('[')) {
            if (line.back() != QLatin1Char(']'))
                return fail(QStringLiteral("la línea %1 no se entiende").arg(n + 1));
            // "[ name ]" matches too, since the inside is trimmed; any other name ends the read.
            inSection = line.mid(1, line.size() - 2).trimmed() == name;
            if (!inSection)
                return fail(QStringLiteral("la sección \"%1\" no se conoce").arg(line));
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // -1 means no '=' at all and 0 a line that starts with it, whose key would be empty.
        if (equals <= 0)
            return fail(QStringLiteral("la línea %1 no se entiende").arg(n + 1));
        const QString key = line.left(equals).trimmed().toString();
        if (!inSection)
            return fail(QStringLiteral("\"%1\" está fuera de la sección [%2]").arg(key, name));
        // The line number is counted from 1, for a notice about a bad value.
        section.entries.append({key, line.mid(equals + 1).trimmed().toString(), int(n + 1)});
    }
    return section;
}

} // namespace pulsara::strict_ini
