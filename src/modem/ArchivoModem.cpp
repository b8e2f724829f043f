#include "modem/ArchivoModem.h"

#include "platform/Durable.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <QList>
#include <QStringDecoder>

namespace pulsara::archivo_modem
{

namespace
{

const QString kSeccion = QStringLiteral("modem");

QString danado(const QString &que)
{
    return QStringLiteral("El fichero \"%1\" está dañado: %2. El módem no se usará hasta "
                          "corregirlo en Utilidades, Módem.")
        .arg(kFichero, que);
}

} // namespace

bool prefijoValido(const QString &prefijo)
{
    if (prefijo.isEmpty())
        return true;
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
    auto fallo = [&lectura](const QString &que) {
        lectura.error = danado(que);
        lectura.ajustes.usar = false;
        return lectura;
    };

    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString texto = utf8.decode(bytes);
    if (utf8.hasError())
        return fallo(QStringLiteral("no es texto UTF-8"));

    bool enSeccion = false;
    const QList<QStringView> lineas = QStringView(texto).split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lineas.size(); ++n) {
        const QStringView linea = lineas[n].trimmed();
        if (linea.isEmpty() || linea.front() == QLatin1Char(';') ||
            linea.front() == QLatin1Char('#'))
            continue;
        if (linea.front() == QLatin1Char('[')) {
            if (linea.back() != QLatin1Char(']'))
                return fallo(QStringLiteral("la línea %1 no se entiende").arg(n + 1));
            enSeccion = linea.mid(1, linea.size() - 2).trimmed() == kSeccion;
            if (!enSeccion)
                return fallo(QStringLiteral("la sección \"%1\" no se conoce").arg(linea));
            continue;
        }
        const qsizetype igual = linea.indexOf(QLatin1Char('='));
        if (igual <= 0)
            return fallo(QStringLiteral("la línea %1 no se entiende").arg(n + 1));
        const QString clave = linea.left(igual).trimmed().toString();
        const QString valor = linea.mid(igual + 1).trimmed().toString();
        if (!enSeccion)
            return fallo(QStringLiteral("\"%1\" está fuera de la sección [modem]").arg(clave));
        if (clave == QLatin1String("usar")) {
            const QString v = valor.toLower();
            if (v != QLatin1String("true") && v != QLatin1String("false"))
                return fallo(QStringLiteral("\"usar\" debe ser true o false"));
            a.usar = v == QLatin1String("true");
        } else if (clave == QLatin1String("modem")) {
            a.modem = valor;
        } else if (clave == QLatin1String("prefijo")) {
            if (!prefijoValido(valor))
                return fallo(QStringLiteral("\"prefijo\" debe ser + y de 1 a 4 cifras"));
            a.prefijo = valor;
        } else {
            return fallo(QStringLiteral("la clave \"%1\" no se conoce").arg(clave));
        }
    }
    return lectura;
}

QByteArray componer(const Ajustes &ajustes)
{
    QByteArray bytes;
    bytes += "[modem]\n";
    bytes += "usar=" + QByteArray(ajustes.usar ? "true" : "false") + '\n';
    bytes += "modem=" + ajustes.modem.toUtf8() + '\n';
    bytes += "prefijo=" + ajustes.prefijo.toUtf8() + '\n';
    return bytes;
}

Lectura leer(const QString &ruta)
{
    if (!durable::nameTaken(ruta))
        return {};
    Lectura lectura;
    try {
        lectura = analizar(readFile(ruta));
    } catch (const Error &e) {
        lectura = {};
        lectura.error = danado(QStringLiteral("no se puede leer (%1)").arg(e.text()));
    }
    lectura.existe = true;
    return lectura;
}

void grabar(const QString &ruta, const Ajustes &ajustes)
{
    // What is written must read back the same: a value with a line break or spaces at its
    // ends could not.
    if (!prefijoValido(ajustes.prefijo) || ajustes.modem.contains(QLatin1Char('\n')) ||
        ajustes.modem.contains(QLatin1Char('\r')) || ajustes.modem.trimmed() != ajustes.modem)
        throw Error(
            QStringLiteral("No se ha podido grabar \"%1\": valores no válidos").arg(kFichero));
    try {
        replaceFile(ruta, componer(ajustes));
    } catch (const Error &e) {
        throw Error(QStringLiteral("No se ha podido grabar \"%1\": %2").arg(kFichero, e.text()));
    }
}

} // namespace pulsara::archivo_modem
