#include "CoreTestSupport.h"

#include "platform/Error.h"
#include "security/ServidorIni.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace pulsara;
using servidor_ini::Ajustes;
using servidor_ini::Seguridad;

Q_DECLARE_METATYPE(Ajustes)

// "servidor.ini": read as the user may have written it, written whole.
class TstServidorIni : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void sinFichero();
    void lectura_data();
    void lectura();
    void noEsUnFichero_data();
    void noEsUnFichero();
    void idaYVuelta();
    void loginsDeIdaYVuelta_data();
    void loginsDeIdaYVuelta();
    void escrituraImposible_data();
    void escrituraImposible();

private:
    QString ruta() const { return m_dir->filePath(servidor_ini::kFichero); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstServidorIni::sinFichero()
{
    const servidor_ini::Lectura l = servidor_ini::leer(ruta());
    QVERIFY(!l.existe);
    QVERIFY(l.error.isEmpty());
    QVERIFY(l.ajustes == Ajustes());
    QCOMPARE(l.ajustes.puerto, quint16(25));
    QCOMPARE(l.ajustes.seguridad, Seguridad::Ninguna);
    QVERIFY(!l.ajustes.autenticacion);
}

void TstServidorIni::lectura_data()
{
    QTest::addColumn<QByteArray>("contenido");
    QTest::addColumn<Ajustes>("esperado");
    QTest::addColumn<QString>("error"); // a part of the notice; empty: a sound file

    auto ajustes = [](quint16 puerto, Seguridad s, bool aut, const QString &login, bool rec) {
        Ajustes a;
        a.puerto = puerto;
        a.seguridad = s;
        a.autenticacion = aut;
        a.login = login;
        a.recordar = rec;
        return a;
    };
    const QString sano;
    QTest::newRow("todo") << QByteArray("[servidor]\r\npuerto=587\r\nseguridad=starttls\r\n"
                                        "autenticacion=true\r\nlogin=juan@example.com\r\n"
                                        "recordar=true\r\n")
                          << ajustes(587, Seguridad::StartTls, true, "juan@example.com", true)
                          << sano;
    QTest::newRow("tls sin puerto: 465") << QByteArray("[servidor]\nseguridad=TLS\n")
                                         << ajustes(465, Seguridad::Tls, false, "", false) << sano;
    QTest::newRow("starttls sin puerto: 587")
        << QByteArray("[servidor]\nseguridad=starttls\n")
        << ajustes(587, Seguridad::StartTls, false, "", false) << sano;
    QTest::newRow("vacío: como siempre")
        << QByteArray() << ajustes(25, Seguridad::Ninguna, false, "", false) << sano;
    QTest::newRow("puerto 1") << QByteArray("[servidor]\npuerto=1\n")
                              << ajustes(1, Seguridad::Ninguna, false, "", false) << sano;
    QTest::newRow("puerto 65535") << QByteArray("[servidor]\npuerto=65535\n")
                                  << ajustes(65535, Seguridad::Ninguna, false, "", false) << sano;
    const QString puerto = QStringLiteral("\"puerto\" debe ser un número de 1 a 65535");
    QTest::newRow("puerto 0") << QByteArray("[servidor]\npuerto=0\nseguridad=tls\n")
                              << ajustes(465, Seguridad::Tls, false, "", false) << puerto;
    QTest::newRow("puerto 65536") << QByteArray("[servidor]\npuerto=65536\n")
                                  << ajustes(25, Seguridad::Ninguna, false, "", false) << puerto;
    QTest::newRow("puerto -25") << QByteArray("[servidor]\npuerto=-25\n")
                                << ajustes(25, Seguridad::Ninguna, false, "", false) << puerto;
    QTest::newRow("puerto letras") << QByteArray("[servidor]\npuerto=veinticinco\n")
                                   << ajustes(25, Seguridad::Ninguna, false, "", false) << puerto;
    QTest::newRow("seguridad desconocida")
        << QByteArray("[servidor]\nseguridad=ssl\npuerto=465\n")
        << ajustes(465, Seguridad::Ninguna, false, "", false)
        << QStringLiteral("\"seguridad\" debe ser ninguna, starttls o tls");
    QTest::newRow("sin sección") << QByteArray("puerto=587\nseguridad=starttls\n")
                                 << ajustes(25, Seguridad::Ninguna, false, "", false)
                                 << QStringLiteral("\"puerto\" está fuera de la sección");
    QTest::newRow("clave mal escrita") << QByteArray("[servidor]\npuerto=587\nseguirdad=starttls\n")
                                       << ajustes(587, Seguridad::Ninguna, false, "", false)
                                       << QStringLiteral("la clave \"seguirdad\" no se conoce");
    QTest::newRow("autenticacion si") << QByteArray("[servidor]\nautenticacion=si\n")
                                      << ajustes(25, Seguridad::Ninguna, false, "", false)
                                      << QStringLiteral("\"autenticacion\" debe ser true o false");

    // What the reader once dropped without a word, and sent the mail in the clear.
    const QString noSeEntiende = QStringLiteral("\" no se entiende; se espera una de las claves "
                                                "puerto, seguridad, autenticacion, login o "
                                                "recordar, con = y su valor");
    QTest::newRow("sin igual") << QByteArray("[servidor]\npuerto=587\nseguridad starttls\n")
                               << ajustes(587, Seguridad::Ninguna, false, "", false)
                               << "la línea 3: \"seguridad starttls" + noSeEntiende;
    QTest::newRow("dos puntos") << QByteArray("[servidor]\n  seguridad : starttls\n")
                                << ajustes(25, Seguridad::Ninguna, false, "", false)
                                << "la línea 2: \"seguridad : starttls" + noSeEntiende;
    QTest::newRow("línea cortada") << QByteArray("[servidor]\npuerto=587\nsegurid")
                                   << ajustes(587, Seguridad::Ninguna, false, "", false)
                                   << "la línea 3: \"segurid" + noSeEntiende;
    QTest::newRow("cabecera cortada") << QByteArray("[servid\nseguridad=tls\n")
                                      << ajustes(25, Seguridad::Ninguna, false, "", false)
                                      << QStringLiteral("la línea 1: \"[servid\" no es la "
                                                        "sección [servidor]");
    QTest::newRow("otra sección") << QByteArray("[servidor]\nseguridad=tls\n[otra]\nx=1\n")
                                  << ajustes(465, Seguridad::Tls, false, "", false)
                                  << QStringLiteral("la línea 3: \"[otra]\" no es la sección");
    QTest::newRow("comillas sin cerrar") << QByteArray("[servidor]\nlogin=\"juan\nseguridad=tls\n")
                                         << ajustes(465, Seguridad::Tls, false, "", false)
                                         << QStringLiteral("la línea 2: \"login\" no se entiende");
    QTest::newRow("barra al final") << QByteArray("[servidor]\nlogin=juan\\\nseguridad=tls\n")
                                    << ajustes(465, Seguridad::Tls, false, "", false)
                                    << QStringLiteral("la línea 2: \"login\" no se entiende");
    QTest::newRow("comentario tras el valor")
        << QByteArray("[servidor]\nseguridad=tls ; cifrado\n")
        << ajustes(25, Seguridad::Ninguna, false, "", false)
        << QStringLiteral("la línea 2: \"seguridad\" debe ser");
    QTest::newRow("puerto con signo") << QByteArray("[servidor]\npuerto=+587\n")
                                      << ajustes(25, Seguridad::Ninguna, false, "", false)
                                      << QStringLiteral("la línea 2: \"puerto\" debe ser");
    QTest::newRow("comentarios y líneas en blanco")
        << QByteArray("; a mano\n\n[servidor]\n# seguro\r\n  seguridad = tls  \r\n\r\n")
        << ajustes(465, Seguridad::Tls, false, "", false) << sano;
    QTest::newRow("login entre comillas")
        << QByteArray("[servidor]\nlogin=\" a,b;c\\\"d \"\n")
        << ajustes(25, Seguridad::Ninguna, false, " a,b;c\"d ", false) << sano;
}

void TstServidorIni::lectura()
{
    QFETCH(QByteArray, contenido);
    QFETCH(Ajustes, esperado);
    QFETCH(QString, error);
    test::writeFile(ruta(), contenido);
    const servidor_ini::Lectura l = servidor_ini::leer(ruta());
    QVERIFY(l.existe);
    QCOMPARE(l.ajustes.puerto, esperado.puerto);
    QCOMPARE(l.ajustes.seguridad, esperado.seguridad);
    QCOMPARE(l.ajustes.autenticacion, esperado.autenticacion);
    QCOMPARE(l.ajustes.login, esperado.login);
    QCOMPARE(l.ajustes.recordar, esperado.recordar);
    if (error.isEmpty()) {
        QCOMPARE(l.error, QString());
    } else {
        QVERIFY2(l.error.startsWith(QStringLiteral("El fichero \"servidor.ini\" está dañado: ")),
                 qPrintable(l.error));
        QVERIFY2(l.error.contains(error), qPrintable(l.error));
    }
}

void TstServidorIni::noEsUnFichero_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("error"); // a part of the notice
    QTest::newRow("a folder") << QStringLiteral("carpeta") << QStringLiteral("no es un fichero");
    QTest::newRow("a link to nothing")
        << QStringLiteral("colgante") << QStringLiteral("un enlace que no lleva a ningún fichero");
    QTest::newRow("a link loop") << QStringLiteral("bucle")
                                 << QStringLiteral("un enlace que no lleva a ningún fichero");
    QTest::newRow("above 64 KiB") << QStringLiteral("grande")
                                  << QStringLiteral("ocupa más de 64 KiB");
}

// Anything under the name that is no readable settings file is a damaged file, never a
// missing one: the plain exchange on port 25 must not stand in for what the user set.
void TstServidorIni::noEsUnFichero()
{
    QFETCH(QString, caso);
    QFETCH(QString, error);
    if (caso == QLatin1String("carpeta")) {
        QVERIFY(QDir(m_dir->path()).mkdir(servidor_ini::kFichero));
    } else if (caso == QLatin1String("colgante")) {
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("no-hay")), ruta()));
    } else if (caso == QLatin1String("bucle")) {
        QVERIFY(QFile::link(ruta(), ruta()));
    } else {
        QByteArray grande = "[servidor]\nseguridad=tls\n";
        grande += "; " + QByteArray(64 * 1024, 'x') + "\n";
        test::writeFile(ruta(), grande);
    }
    const servidor_ini::Lectura l = servidor_ini::leer(ruta());
    QVERIFY(l.existe);
    QVERIFY2(l.error.contains(QStringLiteral("dañado")), qPrintable(l.error));
    QVERIFY2(l.error.contains(error), qPrintable(l.error));
}

void TstServidorIni::idaYVuelta()
{
    Ajustes a;
    a.puerto = 2525;
    a.seguridad = Seguridad::Tls;
    a.autenticacion = true;
    a.login = QStringLiteral("José Núñez@correo");
    a.recordar = true;
    servidor_ini::grabar(ruta(), a);
    const servidor_ini::Lectura l = servidor_ini::leer(ruta());
    QVERIFY(l.error.isEmpty());
    QVERIFY(l.ajustes == a);
    // The keys a user reads and writes by hand, in their one section.
    const QByteArray bytes = test::readFile(ruta());
    QVERIFY2(bytes.startsWith("[servidor]"), bytes.constData());
    for (const char *linea : {"puerto=2525", "seguridad=tls", "autenticacion=true"})
        QVERIFY2(bytes.contains(linea), linea);
}

void TstServidorIni::loginsDeIdaYVuelta_data()
{
    QTest::addColumn<QString>("login");
    for (const char *login : {"juan@example.com", "", " espacio delante", "detrás ", "a,b", "a;b",
                              "a=b", "a\\b", "a\"b", "@arroba", "@@dos", "#almohadilla",
                              "tab\tulador", "línea\nnueva", "ñandú", "fin\\",
                              "x\x01"
                              "1"})
        QTest::newRow(login) << QString::fromUtf8(login);
}

// Whatever login the dialog writes reads back as it was.
void TstServidorIni::loginsDeIdaYVuelta()
{
    QFETCH(QString, login);
    Ajustes a;
    a.seguridad = Seguridad::StartTls;
    a.puerto = 587;
    a.autenticacion = true;
    a.login = login;
    servidor_ini::grabar(ruta(), a);
    const servidor_ini::Lectura l = servidor_ini::leer(ruta());
    QVERIFY2(l.error.isEmpty(), qPrintable(l.error + "\n" + test::readFile(ruta())));
    QCOMPARE(l.ajustes.login, login);
    QVERIFY(l.ajustes == a);
}

void TstServidorIni::escrituraImposible_data()
{
    QTest::addColumn<bool>("carpeta"); // a folder where the file goes; else a file as parent
    QTest::newRow("carpeta en su lugar") << true;
    QTest::newRow("padre que es un fichero") << false;
}

void TstServidorIni::escrituraImposible()
{
    QFETCH(bool, carpeta);
    QString destino = ruta();
    if (carpeta) {
        QVERIFY(QDir(m_dir->path()).mkdir(servidor_ini::kFichero));
    } else {
        test::writeFile(m_dir->filePath("padre"), "x");
        destino = m_dir->filePath(QStringLiteral("padre/") + servidor_ini::kFichero);
    }
    bool fallo = false;
    try {
        servidor_ini::grabar(destino, Ajustes());
    } catch (const Error &e) {
        fallo = true;
        QCOMPARE(e.text(), QStringLiteral("No se ha podido grabar \"servidor.ini\""));
    }
    QVERIFY(fallo);
    QCOMPARE(test::readFile(m_dir->filePath("padre")), carpeta ? QByteArray() : QByteArray("x"));
}

QTEST_GUILESS_MAIN(TstServidorIni)
#include "tst_servidorini.moc"
