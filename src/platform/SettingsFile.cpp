/*
 * Reads, parses and writes the small INI settings files, with the user-facing texts in Spanish.
 * read returns a file's bytes up to a cap, together with whether it exists, is over the cap or
 * cannot be used. parseIni decodes those bytes as UTF-8 and collects the known keys of one
 * section, keeping only the first problem it meets. valueReadsBack tells whether a value, once
 * written, would parse back to the same text, and write refuses the file when it would not before
 * replacing it.
 */
#include "platform/SettingsFile.h"

#include "platform/Durable.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/ShownText.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace pulsara::settings_file
{

namespace
{

// "puerto, seguridad o tls".
QString oneOf(const QStringList &keys)
{
    // No keys give an empty text; one key gives just that key.
    if (keys.size() < 2)
        return keys.join(QString());
    return keys.mid(0, keys.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" o ") +
           keys.back();
}

} // namespace

QString overCapText(qint64 cap)
{
    // Integer division: a cap of 1048576 gives "1 MiB", 65536 gives "64 KiB" and 1500 gives "1
    // KiB".
    return cap % (1024 * 1024) == 0 ? QStringLiteral("ocupa más de %1 MiB").arg(cap / 1024 / 1024)
                                    : QStringLiteral("ocupa más de %1 KiB").arg(cap / 1024);
}

Found read(const QString &path, qint64 cap)
{
    Found found;
    // A name not taken leaves exists false and damage empty.
    if (!durable::nameTaken(path))
        return found;
    found.exists = true;
    const QFileInfo info(path);
    // QFileInfo follows symbolic links, so a taken name that does not exist here is a dangling
    // link.
    if (!info.exists()) {
        found.damage = QStringLiteral("es un enlace que no lleva a ningún fichero");
        return found;
    }
    if (!info.isFile()) {
        found.damage = QStringLiteral("no es un fichero");
        return found;
    }
    try {
        RawFile f(path, RawFile::Mode::ReadOnly);
        const qint64 size = f.size();
        found.overCap = size > cap;
        // At most cap bytes are read; overCap lets the caller know the rest was left out.
        found.bytes = f.read(std::min(size, cap));
        f.close();
    } catch (const IoError &e) {
        // Drops any bytes already read, so that a failed read never passes for the file's content.
        found.bytes.clear();
        found.damage = QStringLiteral("no se puede leer (%1)").arg(e.text());
    }
    return found;
}

QString lineText(int line, const QString &what)
{
    return QStringLiteral("la línea %1: %2").arg(line).arg(what);
}

Ini parseIni(const QByteArray &bytes, const QString &section, const QStringList &keys)
{
    Ini ini;
    // Only the first problem is kept, but parsing goes on, so later good lines are still
    // collected.
    auto damaged = [&ini](int line, const QString &what) {
        if (ini.damage.isEmpty())
            ini.damage = lineText(line, what);
    };

    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // Any invalid sequence rejects the whole file, and no entries are returned.
    if (utf8.hasError()) {
        ini.damage = QStringLiteral("no es texto UTF-8");
        return ini;
    }
    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    const QString expected =
        QStringLiteral("se espera una de las claves %1, con = y su valor").arg(oneOf(keys));
    bool inSection = false;
    // Split on '\n' only; trimming each line removes the '\r' of CR LF ends. Line numbers count
    // from 1 and include blank and comment lines.
    const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const int number = int(n + 1);
        const QStringView line = lines[n].trimmed();
        if (line.isEmpty() || line.front() == QLatin1Char(';') || line.front() == QLatin1Char('#'))
            continue;
        const QString shown = shownLine(line);
        if (line.front() == QLatin1Char('[')) {
            // "[ smtp ]" matches section "smtp" because the inner text is trimmed. A wrong header
            // leaves inSection as it was.
            if (line.back() != QLatin1Char(']') ||
                line.mid(1, line.size() - 2).trimmed() != section) {
                damaged(number, QStringLiteral("\"%1\" no es la sección %2").arg(shown, header));
                continue;
            }
            inSection = true;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // No '=' (-1) or a leading '=' (0) leaves the key empty.
        const QString key = equals > 0 ? line.left(equals).trimmed().toString() : QString();
        if (key.isEmpty()) {
            damaged(number, QStringLiteral("\"%1\" no se entiende; %2").arg(shown, expected));
            continue;
        }
        if (!keys.contains(key)) {
            damaged(
                number,
                QStringLiteral("la clave \"%1\" no se conoce; %2").arg(shownLine(key), expected));
            continue;
        }
        if (!inSection) {
            damaged(number, QStringLiteral("\"%1\" está fuera de la sección %2").arg(key, header));
            continue;
        }
        // The value is everything after the first '=', trimmed, so "clave = a=b" gives "a=b". A
        // key that appears twice is appended twice, in file order.
        ini.entries.append({number, key, line.mid(equals + 1).trimmed().toString()});
    }
    return ini;
}

bool valueReadsBack(const QString &value)
{
    // A control character (tab, CR and LF included) or a line or paragraph separator would break
    // the line it is written on.
    for (const QChar c : value)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return false;
    // Leading or trailing spaces would be lost to trimming on reading: " 25" fails.
    return value.trimmed() == value;
}

void write(const QString &path, const QString &name, bool readsBack, const QByteArray &bytes)
{
    // Checked before replaceFile, so the existing file is left untouched.
    if (!readsBack)
        throw Error(QStringLiteral("No se ha podido grabar \"%1\": valores no válidos").arg(name));
    try {
        replaceFile(path, bytes);
    } catch (const Error &e) {
        throw Error(QStringLiteral("No se ha podido grabar \"%1\": %2").arg(name, e.text()));
    }
}

} // namespace pulsara::settings_file
