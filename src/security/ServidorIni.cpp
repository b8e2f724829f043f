#include "security/ServidorIni.h"

#include "platform/Durable.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <QFileInfo>
#include <QSettings>

namespace pulsara::servidor_ini
{

namespace
{

const QString kGrupo = QStringLiteral("servidor");
// A file written by hand holds a few short lines; anything larger is no settings file.
constexpr qint64 kTamMaximo = 64 * 1024;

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
    return QStringLiteral("El fichero \"%1\" está dañado: %2. Corrígelo en Utilidades, "
                          "Conexión segura.")
        .arg(kFichero, que);
}

// "true" or "false", any case; anything else is an error.
bool leerBooleano(const QSettings &ini, const QString &clave, bool &valor, QString &error)
{
    if (!ini.contains(clave))
        return true;
    const QString texto = ini.value(clave).toString().trimmed().toLower();
    if (texto == QLatin1String("true") || texto == QLatin1String("false")) {
        valor = texto == QLatin1String("true");
        return true;
    }
    if (error.isEmpty())
        error = danado(QStringLiteral("\"%1\" debe ser true o false").arg(clave));
    return false;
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
    return 25;
}

Lectura leer(const QString &ruta)
{
    Lectura lectura;
    // Anything under the name counts, a link included: a link that leads nowhere is no
    // missing file, and the plain exchange is never fallen back to.
    if (!durable::nameTaken(ruta))
        return lectura;
    lectura.existe = true;
    const QFileInfo info(ruta);
    if (!info.exists()) {
        lectura.error = danado(QStringLiteral("es un enlace que no lleva a ningún fichero"));
        return lectura;
    }
    if (!info.isFile()) {
        lectura.error = danado(QStringLiteral("no es un fichero"));
        return lectura;
    }
    try {
        RawFile f(ruta, RawFile::Mode::ReadOnly);
        const qint64 tam = f.size();
        f.close();
        if (tam > kTamMaximo) {
            lectura.error = danado(QStringLiteral("ocupa más de %1 KiB").arg(kTamMaximo / 1024));
            return lectura;
        }
    } catch (const IoError &e) {
        lectura.error = danado(QStringLiteral("no se puede leer (%1)").arg(e.text()));
        return lectura;
    }
    QSettings ini(ruta, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        lectura.error = danado(QStringLiteral("no se puede leer"));
        return lectura;
    }
    // A key the program does not know (a typo, a key outside the section) could hide a
    // security the user asked for: the file counts as damaged.
    static const QStringList kClaves{QStringLiteral("puerto"), QStringLiteral("seguridad"),
                                     QStringLiteral("autenticacion"), QStringLiteral("login"),
                                     QStringLiteral("recordar")};
    for (const QString &clave : ini.allKeys()) {
        const qsizetype barra = clave.indexOf(QLatin1Char('/'));
        if (barra < 0 || clave.left(barra) != kGrupo) {
            lectura.error =
                danado(QStringLiteral("\"%1\" está fuera de la sección [servidor]").arg(clave));
            return lectura;
        }
        if (!kClaves.contains(clave.mid(barra + 1))) {
            lectura.error =
                danado(QStringLiteral("la clave \"%1\" no se conoce").arg(clave.mid(barra + 1)));
            return lectura;
        }
    }
    ini.beginGroup(kGrupo);
    Ajustes &a = lectura.ajustes;
    QString &error = lectura.error;

    if (ini.contains(QStringLiteral("seguridad"))) {
        const QString texto = ini.value(QStringLiteral("seguridad")).toString().trimmed().toLower();
        if (texto == QLatin1String("ninguna"))
            a.seguridad = Seguridad::Ninguna;
        else if (texto == QLatin1String("starttls"))
            a.seguridad = Seguridad::StartTls;
        else if (texto == QLatin1String("tls"))
            a.seguridad = Seguridad::Tls;
        else
            error = danado(QStringLiteral("\"seguridad\" debe ser ninguna, starttls o tls"));
    }
    a.puerto = puertoHabitual(a.seguridad);
    if (ini.contains(QStringLiteral("puerto"))) {
        bool numero = false;
        const int puerto =
            ini.value(QStringLiteral("puerto")).toString().trimmed().toInt(&numero, 10);
        if (numero && puerto >= 1 && puerto <= 65535)
            a.puerto = quint16(puerto);
        else if (error.isEmpty())
            error = danado(QStringLiteral("\"puerto\" debe ser un número de 1 a 65535"));
    }
    leerBooleano(ini, QStringLiteral("autenticacion"), a.autenticacion, error);
    leerBooleano(ini, QStringLiteral("recordar"), a.recordar, error);
    a.login = ini.value(QStringLiteral("login")).toString();
    return lectura;
}

void grabar(const QString &ruta, const Ajustes &ajustes)
{
    const QFileInfo info(ruta);
    if (info.exists() && !info.isFile())
        throw Error(QStringLiteral("No se ha podido grabar \"%1\"").arg(kFichero));
    {
        QSettings ini(ruta, QSettings::IniFormat);
        ini.clear();
        ini.beginGroup(kGrupo);
        ini.setValue(QStringLiteral("puerto"), int(ajustes.puerto));
        ini.setValue(QStringLiteral("seguridad"), textoSeguridad(ajustes.seguridad));
        ini.setValue(QStringLiteral("autenticacion"), ajustes.autenticacion);
        ini.setValue(QStringLiteral("login"), ajustes.login);
        ini.setValue(QStringLiteral("recordar"), ajustes.recordar);
        ini.endGroup();
        ini.sync();
        if (ini.status() == QSettings::NoError)
            return;
    }
    throw Error(QStringLiteral("No se ha podido grabar \"%1\"").arg(kFichero));
}

} // namespace pulsara::servidor_ini
