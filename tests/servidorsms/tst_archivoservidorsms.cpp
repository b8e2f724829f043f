#include "servidorsms/ArchivoServidorSms.h"

#include "CoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace pulsara;
namespace as = pulsara::archivo_servidor_sms;

Q_DECLARE_METATYPE(as::Ajustes)

// "servidorsms.ini": what a sound file gives, what makes one damaged, what is written.
class TstArchivoServidorSms : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareCoreApplication(); }
    void ficheroSano_data();
    void ficheroSano();
    void ficheroDanado_data();
    void ficheroDanado();
    void sinFichero();
    void grabarYLeer();
    void grabarRechazaLoQueNoSeLeeIgual_data();
    void grabarRechazaLoQueNoSeLeeIgual();
};

void TstArchivoServidorSms::ficheroSano_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<as::Ajustes>("esperados");
    QTest::newRow("lo que graba el programa")
        << QByteArray("[servidorsms]\ndireccion=https://sms.example.com:8443/cgi-bin/sendsms\n"
                      "usuario=oficina\nremitente=Taller Pérez\nsmsc=movil1\nrecordar=true\n")
        << as::Ajustes{QStringLiteral("https://sms.example.com:8443/cgi-bin/sendsms"),
                       QStringLiteral("oficina"), QStringLiteral("Taller Pérez"),
                       QStringLiteral("movil1"), true};
    QTest::newRow("escrito a mano: CR LF, espacios, comentarios, mayúsculas")
        << QByteArray("; mi servidor\r\n[ servidorsms ]\r\n  usuario = ana \r\n# nada\r\n"
                      "recordar=FALSE\r\nremitente=\r\n")
        << as::Ajustes{as::kDireccionInicial, QStringLiteral("ana"), QString(), QString(), false};
    QTest::newRow("sin claves: lo de siempre") << QByteArray("[servidorsms]\n") << as::Ajustes{};
    QTest::newRow("vacío") << QByteArray() << as::Ajustes{};
}

void TstArchivoServidorSms::ficheroSano()
{
    QFETCH(QByteArray, bytes);
    QFETCH(as::Ajustes, esperados);
    QTemporaryDir dir;
    const QString ruta = dir.filePath(as::kFichero);
    test::writeFile(ruta, bytes);
    const as::Lectura l = as::leer(ruta);
    QCOMPARE(l.error, QString());
    QVERIFY(l.existe);
    QCOMPARE(l.ajustes.direccion, esperados.direccion);
    QCOMPARE(l.ajustes.usuario, esperados.usuario);
    QCOMPARE(l.ajustes.remitente, esperados.remitente);
    QCOMPARE(l.ajustes.smsc, esperados.smsc);
    QCOMPARE(l.ajustes.recordar, esperados.recordar);
}

void TstArchivoServidorSms::ficheroDanado_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("clave desconocida, la contraseña también")
        << QByteArray("[servidorsms]\nusuario=ana\npassword=x\n")
        << QStringLiteral("la línea 3: la clave \"password\" no se conoce");
    QTest::newRow("fuera de la sección")
        << QByteArray("usuario=ana\n")
        << QStringLiteral("la línea 1: \"usuario\" está fuera de la sección [servidorsms]");
    QTest::newRow("otra sección")
        << QByteArray("[servidor]\nusuario=ana\n")
        << QStringLiteral("la línea 1: \"[servidor]\" no es la sección [servidorsms]");
    QTest::newRow("línea sin igual")
        << QByteArray("[servidorsms]\nusuario ana\n")
        << QStringLiteral("la línea 2: \"usuario ana\" no se entiende");
    QTest::newRow("carácter de control") << QByteArray("[servidorsms]\nremitente=a\x1b[0mb\n")
                                         << QStringLiteral("la línea 2: el valor de \"remitente\"");
    QTest::newRow("recordar no booleano") << QByteArray("[servidorsms]\nrecordar=si\n")
                                          << QStringLiteral("\"recordar\" debe ser true o false");
    QTest::newRow("dirección ftp") << QByteArray("[servidorsms]\ndireccion=ftp://h/sendsms\n")
                                   << QStringLiteral("debe empezar por http:// o https://");
    QTest::newRow("dirección sin servidor") << QByteArray("[servidorsms]\ndireccion=http:///x\n")
                                            << QStringLiteral("no tiene servidor");
    QTest::newRow("contraseña en la dirección")
        << QByteArray("[servidorsms]\ndireccion=http://ana:clave@h/cgi-bin/sendsms\n")
        << QStringLiteral("no puede llevar usuario ni contraseña");
    QTest::newRow("dirección con espacios")
        << QByteArray("[servidorsms]\ndireccion=http://h/cgi bin\n")
        << QStringLiteral("la dirección no es válida");
    QTest::newRow("no UTF-8") << QByteArray("[servidorsms]\nusuario=\xff\n")
                              << QStringLiteral("no es texto UTF-8");
    QTest::newRow("demasiado grande")
        << QByteArray("[servidorsms]\n") + QByteArray(as::kTamMaximo, ';')
        << QStringLiteral("ocupa más de 16 KiB");
}

void TstArchivoServidorSms::ficheroDanado()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, motivo);
    QTemporaryDir dir;
    const QString ruta = dir.filePath(as::kFichero);
    test::writeFile(ruta, bytes);
    const as::Lectura l = as::leer(ruta);
    QVERIFY(l.existe);
    QVERIFY2(l.error.startsWith(QStringLiteral("El fichero \"servidorsms.ini\" está dañado: ")),
             qPrintable(l.error));
    QVERIFY2(l.error.contains(motivo), qPrintable(l.error));
    // Nothing of a damaged file is used.
    QCOMPARE(l.ajustes, as::Ajustes());
}

void TstArchivoServidorSms::sinFichero()
{
    QTemporaryDir dir;
    const as::Lectura l = as::leer(dir.filePath(as::kFichero));
    QVERIFY(!l.existe);
    QCOMPARE(l.error, QString());
    QCOMPARE(l.ajustes.direccion, QStringLiteral("http://localhost:13013/cgi-bin/sendsms"));
    QCOMPARE(l.ajustes.remitente, QStringLiteral("Remitente"));
    QVERIFY(QDir(dir.path()).isEmpty());

    // A folder where the file should be is no file.
    QVERIFY(QDir(dir.path()).mkdir(as::kFichero));
    const as::Lectura carpeta = as::leer(dir.filePath(as::kFichero));
    QVERIFY(carpeta.existe);
    QVERIFY2(carpeta.error.contains(QStringLiteral("no es un fichero")), qPrintable(carpeta.error));
}

void TstArchivoServidorSms::grabarYLeer()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(as::kFichero);
    const as::Ajustes ajustes{QStringLiteral("https://[::1]:13013/cgi-bin/sendsms?cuenta=7"),
                              QStringLiteral("ofi cina"), QStringLiteral("Ñandú €"),
                              QStringLiteral("smsc-1"), true};
    as::grabar(ruta, ajustes);
    const as::Lectura l = as::leer(ruta);
    QCOMPARE(l.error, QString());
    QCOMPARE(l.ajustes, ajustes);
}

void TstArchivoServidorSms::grabarRechazaLoQueNoSeLeeIgual_data()
{
    QTest::addColumn<as::Ajustes>("ajustes");
    as::Ajustes a;
    a.usuario = QStringLiteral("ana\nrecordar=true");
    QTest::newRow("salto de línea en un valor") << a;
    a = {};
    a.remitente = QStringLiteral(" Remitente");
    QTest::newRow("espacio al principio") << a;
    a = {};
    a.direccion = QStringLiteral("http://ana:clave@localhost/cgi-bin/sendsms");
    QTest::newRow("contraseña en la dirección") << a;
}

void TstArchivoServidorSms::grabarRechazaLoQueNoSeLeeIgual()
{
    QFETCH(as::Ajustes, ajustes);
    QTemporaryDir dir;
    const QString ruta = dir.filePath(as::kFichero);
    const QByteArray antes("[servidorsms]\nusuario=ana\n");
    test::writeFile(ruta, antes);
    QVERIFY(test::errorOf([&] {
                as::grabar(ruta, ajustes);
            }).startsWith(QStringLiteral("No se ha podido grabar \"servidorsms.ini\"")));
    QCOMPARE(test::readFile(ruta), antes);
}

QTEST_GUILESS_MAIN(TstArchivoServidorSms)
#include "tst_archivoservidorsms.moc"
