/*
 * Reads and writes the file of scheduled messages: a header comment, then one Windows-1252 line
 * per entry with four tab-separated fields, the time, the company name, and the escaped recipient
 * and text. leer() bounds the size and hands the bytes to analizar(), where any bad line marks the
 * whole file damaged. anadir(), quitar() and cambiarHora() reread the file through actuales(),
 * which refuses a damaged one, change the list and rewrite it whole with grabar(). grabar() first
 * checks that every entry reads back the same, then syncs the file and its folder. Entries stay in
 * time order, a new one after those of its second.
 */
#include "programados/ArchivoProgramados.h"

#include "platform/Cp1252.h"
#include "platform/Durable.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <QFileInfo>
#include <QList>

#include <algorithm>

namespace pulsara::programados
{

using operadores::Clase;

namespace
{

// Starts with '#', so analizar() skips it as a comment; componer() writes it first, and grabar()
// writes it alone to an emptied file behind a link.
constexpr char kCabecera[] = "# Pulsara: mensajes programados\n";

QString danado(const QString &que)
{
    return QStringLiteral("El fichero \"%1\" está dañado: %2. Los mensajes programados no se "
                          "enviarán hasta corregirlo.")
        .arg(kFichero, que);
}

QString noGrabado(const QString &porque)
{
    return QStringLiteral("No se ha podido grabar \"%1\": %2").arg(kFichero, porque);
}

// The value of a hex digit in either case, -1 for any other character; desescapar() tests for that
// -1.
int cifra(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    return -1;
}

bool esControl(QChar c)
{
    // The C0 controls and DEL: written escaped, refused raw.
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// Whole digits at a place of the text; -1 when any is not a digit.
int numero(QStringView texto, qsizetype desde, qsizetype cuantas)
{
    int n = 0;
    for (qsizetype i = desde; i < desde + cuantas; ++i) {
        const QChar c = texto[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

// The file as it is now, for a change; a damaged one is not to be written over.
QList<Entrada> actuales(const QString &ruta)
{
    // A file that is not there reads as no entries and no error, so the first change starts an
    // empty list.
    Lectura lectura = leer(ruta);
    if (!lectura.error.isEmpty())
        throw Error(lectura.error);
    return std::move(lectura.entradas);
}

// Where an entry of this time goes: after every one of the same second or earlier.
qsizetype lugarPara(const QList<Entrada> &entradas, const QDateTime &hora)
{
    const qint64 s = hora.toSecsSinceEpoch();
    // Scans from the end: with seconds 10, 20, 20, 30, an entry at 20 goes in at 3, after both
    // 20s.
    qsizetype lugar = entradas.size();
    while (lugar > 0 && entradas[lugar - 1].hora.toSecsSinceEpoch() > s)
        --lugar;
    return lugar;
}

// The time as the file keeps it: to the second, with its offset.
QDateTime normalizada(const QDateTime &hora)
{
    // A round trip through the file's text: milliseconds drop, and a time the text form cannot
    // hold (a year past four digits, an offset past 14 hours) comes back invalid.
    return horaDeTexto(textoHora(hora));
}

} // namespace

QString nombreClase(Clase clase)
{
    // Correo, and any value not listed, give "correo".
    switch (clase) {
    case Clase::MoviStar:
        return QStringLiteral("movistar");
    case Clase::Airtel:
        return QStringLiteral("airtel");
    case Clase::AmenaPolis:
        return QStringLiteral("amenapolis");
    case Clase::Correo:
        break;
    }
    return QStringLiteral("correo");
}

std::optional<Clase> claseDeNombre(QStringView nombre)
{
    // The comparison is exact, so "MoviStar" with capitals is no known name.
    for (Clase c : {Clase::MoviStar, Clase::Airtel, Clase::AmenaPolis, Clase::Correo})
        if (nombre == nombreClase(c))
            return c;
    return std::nullopt;
}

QString escapar(const QString &texto)
{
    QString out;
    out.reserve(texto.size() + 8);
    // Tab and line breaks must be escaped because they separate fields and lines; the backslash is
    // doubled so every escape reads back unambiguously: "a\tb" is written as a, backslash, t, b.
    for (const QChar c : texto) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            // Other controls become \x with two upper-case hex digits: 0x01 gives "\x01".
            if (esControl(c))
                out +=
                    QLatin1String("\\x") +
                    QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
            else
                out += c;
        }
    }
    return out;
}

std::optional<QString> desescapar(QStringView campo)
{
    QString out;
    out.reserve(campo.size());
    for (qsizetype i = 0; i < campo.size(); ++i) {
        const QChar c = campo[i];
        // A raw control is refused; this includes the CR a CR LF line end leaves at the end of the
        // last field.
        if (esControl(c))
            return std::nullopt;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash at the very end has nothing to escape.
        if (++i >= campo.size())
            return std::nullopt;
        switch (campo[i].unicode()) {
        case '\\':
            out += QLatin1Char('\\');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'x': {
            // Two hex digits must follow the x.
            if (i + 2 >= campo.size())
                return std::nullopt;
            const int alta = cifra(campo[i + 1]);
            const int baja = cifra(campo[i + 2]);
            const QChar hecho(char16_t(alta * 16 + baja));
            // Only what the writer writes this way: a control character.
            if (alta < 0 || baja < 0 || !esControl(hecho) || hecho == QLatin1Char('\n') ||
                hecho == QLatin1Char('\r') || hecho == QLatin1Char('\t'))
                return std::nullopt;
            out += hecho;
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

QString textoHora(const QDateTime &hora)
{
    // The offset is in seconds; its leftover seconds are dropped and the sign is written apart:
    // -5400 gives "-01:30", UTC gives "+00:00".
    const int desfase = hora.offsetFromUtc();
    const int minutos = (desfase < 0 ? -desfase : desfase) / 60;
    return hora.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
           hora.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(desfase < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(minutos / 60, 2, 10, QLatin1Char('0'))
               .arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

QDateTime horaDeTexto(QStringView t)
{
    // yyyy-MM-ddTHH:mm:ss+HH:mm, every character in its place.
    static constexpr char kForma[] = "0000-00-00T00:00:00+00:00";
    // Exactly 25 characters, the length of the pattern without its terminator.
    if (t.size() != qsizetype(sizeof kForma - 1))
        return {};
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char f = kForma[i];
        const QChar c = t[i];
        // '0' marks a digit, '+' a sign of either kind, and any other character must stand as it
        // is.
        const bool bien = f == '0'   ? c >= QLatin1Char('0') && c <= QLatin1Char('9')
                          : f == '+' ? c == QLatin1Char('+') || c == QLatin1Char('-')
                                     : c == QLatin1Char(f);
        if (!bien)
            return {};
    }
    const QDate fecha(numero(t, 0, 4), numero(t, 5, 2), numero(t, 8, 2));
    const int h = numero(t, 11, 2), m = numero(t, 14, 2), s = numero(t, 17, 2);
    const int dh = numero(t, 20, 2), dm = numero(t, 23, 2);
    // QTime would take a 60th second for a leap one; the file never holds one.
    if (!fecha.isValid() || h > 23 || m > 59 || s > 59 || dh > 14 || dm > 59 ||
        dh * 60 + dm > 14 * 60)
        return {};
    // The sign is at the pattern's '+', index 19.
    const int desfase = (t[19] == QLatin1Char('-') ? -1 : 1) * (dh * 3600 + dm * 60);
    return QDateTime(fecha, QTime(h, m, s), Qt::OffsetFromUTC, desfase);
}

Lectura analizar(const QByteArray &bytes)
{
    Lectura lectura;
    // n counts from 0, so the notice gives n + 1; the entries read so far are dropped.
    auto fallo = [&lectura](qsizetype linea, const QString &que) {
        lectura.entradas.clear();
        lectura.error = danado(QStringLiteral("la línea %1 %2").arg(linea + 1).arg(que));
        return lectura;
    };
    // A final LF leaves a last empty piece, skipped below like any blank line.
    const QList<QByteArray> lineas = bytes.split('\n');
    for (qsizetype n = 0; n < lineas.size(); ++n) {
        const QByteArray &linea = lineas[n];
        // The header is skipped here with any other '#' line.
        if (linea.isEmpty() || linea.startsWith('#'))
            continue;
        const QString texto = cp1252::decode(linea);
        const QList<QStringView> campos = QStringView(texto).split(QLatin1Char('\t'));
        // A raw tab inside a field makes more than four; the writer escapes tabs, so this means
        // damage.
        if (campos.size() != 4)
            return fallo(n, QStringLiteral("no tiene cuatro campos separados por tabuladores"));
        Entrada e;
        e.hora = horaDeTexto(campos[0]);
        if (!e.hora.isValid())
            return fallo(n, QStringLiteral("tiene una hora no válida"));
        const std::optional<Clase> clase = claseDeNombre(campos[1]);
        if (!clase)
            return fallo(n, QStringLiteral("tiene una compañía que no se conoce"));
        e.clase = *clase;
        const std::optional<QString> destinatario = desescapar(campos[2]);
        const std::optional<QString> mensaje = desescapar(campos[3]);
        if (!destinatario || !mensaje)
            return fallo(n, QStringLiteral("tiene un carácter de control o una barra "
                                           "invertida no válidos"));
        e.destinatario = *destinatario;
        e.texto = *mensaje;
        lectura.entradas.append(std::move(e));
    }
    return lectura;
}

QByteArray componer(const QList<Entrada> &entradas)
{
    // The entries go in the order given; componer() does not sort them.
    QByteArray bytes(kCabecera);
    for (const Entrada &e : entradas) {
        const QString linea = textoHora(e.hora) + QLatin1Char('\t') + nombreClase(e.clase) +
                              QLatin1Char('\t') + escapar(e.destinatario) + QLatin1Char('\t') +
                              escapar(e.texto) + QLatin1Char('\n');
        bytes += cp1252::encode(linea);
    }
    return bytes;
}

Lectura leer(const QString &ruta)
{
    // No file gives no entries, no error and existe left false.
    if (!durable::nameTaken(ruta))
        return {};
    Lectura lectura;
    try {
        RawFile f(ruta, RawFile::Mode::ReadOnly);
        // The size is checked before reading, so an oversized file is never taken in.
        if (f.size() > kTamMaximo) {
            lectura.error =
                danado(QStringLiteral("ocupa más de %1 MiB").arg(kTamMaximo / (1024 * 1024)));
        } else {
            // Read to its end, whatever its size said: one that grew past the bound since
            // is still refused.
            const QByteArray bytes = f.readAll();
            if (bytes.size() > kTamMaximo)
                lectura.error =
                    danado(QStringLiteral("ocupa más de %1 MiB").arg(kTamMaximo / (1024 * 1024)));
            else
                lectura = analizar(bytes);
        }
    } catch (const Error &e) {
        // Reset, so entries parsed before the failure are not kept with the error.
        lectura = {};
        lectura.error = danado(QStringLiteral("no se puede leer (%1)").arg(e.text()));
    }
    // existe is true even when the file is damaged.
    lectura.existe = true;
    return lectura;
}

void grabar(const QString &ruta, const QList<Entrada> &entradas)
{
    // Only what reads back the same is written.
    for (const Entrada &e : entradas)
        if (!e.hora.isValid() || !normalizada(e.hora).isValid() ||
            !cp1252::canEncode(e.destinatario) || !cp1252::canEncode(e.texto))
            throw Error(noGrabado(QStringLiteral("un mensaje tiene una hora o un carácter "
                                                 "que el fichero no puede guardar")));
    try {
        if (entradas.isEmpty()) {
            // Back to how it was before anything was scheduled; a link stays a link, to an
            // empty list.
            if (QFileInfo(ruta).isSymLink())
                replaceFile(ruta, QByteArray(kCabecera));
            else
                durable::removeSynced(ruta);
            return;
        }
        const QByteArray bytes = componer(entradas);
        // The same bound the reader applies, so what is written can be read back.
        if (bytes.size() > kTamMaximo)
            throw Error(QStringLiteral("los mensajes programados pasarían de %1 MiB")
                            .arg(kTamMaximo / (1024 * 1024)));
        replaceFile(ruta, bytes);
        // The new file is on the disk; its name in the folder must be too, where the file
        // really lies when the name is a link.
        const QString donde = QFileInfo(ruta).canonicalFilePath();
        durable::syncFolder(durable::folderOf(donde.isEmpty() ? ruta : donde));
    } catch (const Error &e) {
        throw Error(noGrabado(e.text()));
    }
}

void anadir(const QString &ruta, const Entrada &entrada)
{
    // A damaged file throws here and is left untouched.
    QList<Entrada> entradas = actuales(ruta);
    Entrada e = entrada;
    e.hora = normalizada(entrada.hora);
    entradas.insert(lugarPara(entradas, e.hora), e);
    grabar(ruta, entradas);
}

bool quitar(const QString &ruta, const Entrada &entrada)
{
    QList<Entrada> entradas = actuales(ruta);
    // Only the first equal entry is removed, whatever duplicates follow it.
    const qsizetype i = entradas.indexOf(entrada);
    if (i < 0)
        return false;
    entradas.removeAt(i);
    grabar(ruta, entradas);
    return true;
}

bool cambiarHora(const QString &ruta, const Entrada &entrada, const QDateTime &hora)
{
    QList<Entrada> entradas = actuales(ruta);
    const qsizetype i = entradas.indexOf(entrada);
    if (i < 0)
        return false;
    // Taken out and put back at its new time's place, so the list stays in time order.
    Entrada e = entradas.takeAt(i);
    e.hora = normalizada(hora);
    entradas.insert(lugarPara(entradas, e.hora), e);
    grabar(ruta, entradas);
    return true;
}

QList<Entrada> ordenadas(QList<Entrada> entradas)
{
    // Compared by seconds since the epoch, so offsets do not matter: 10:00+02:00 ties with
    // 08:00+00:00, and a stable sort keeps tied entries in file order.
    std::stable_sort(entradas.begin(), entradas.end(), [](const Entrada &a, const Entrada &b) {
        return a.hora.toSecsSinceEpoch() < b.hora.toSecsSinceEpoch();
    });
    return entradas;
}

} // namespace pulsara::programados
