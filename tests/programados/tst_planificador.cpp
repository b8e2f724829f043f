#include "CoreTestSupport.h"

#include "programados/Planificador.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace pulsara;
namespace pr = pulsara::programados;
using operadores::Clase;

namespace
{

// The moment the tests' program starts; every other time is seconds from it.
const QDateTime kInicio(QDate(2026, 12, 14), QTime(10, 0), Qt::OffsetFromUTC, 3600);

pr::Entrada en(int segundos, const QString &texto)
{
    return {kInicio.addSecs(segundos), Clase::MoviStar, QStringLiteral("600123456"), texto};
}

QString textos(const QList<pr::Entrada> &lista)
{
    QStringList t;
    for (const pr::Entrada &e : lista)
        t << e.texto;
    return t.join(QLatin1Char(','));
}

// A run of the scheduler is a list of steps against a clock the test moves:
//   "+N"        the clock moves on N seconds
//   "toma:T"    the next due message is taken, and is T ("-": none); it is sent and marked
//   "falla:T"   the same, and its send fails

} // namespace

Q_DECLARE_METATYPE(QList<pr::Entrada>)

// Which scheduled messages go and when, on a clock the test moves by hand: those due while
// the program was closed are held for the start question, those due while it runs go one at
// a time in order, a failure stays scheduled and is not tried again, and a sent message
// leaves the file at once.
class TstPlanificador : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareCoreApplication(); }
    void recorrido_data();
    void recorrido();
    void intervalo();
    void mataEntreAceptarYMarcar();
    void aManoUnaALaVez();
    void marcaQueNoSeGraba();
    void ficheroDanadoNadaSale();
    void otroCambioDelFichero();
};

void TstPlanificador::recorrido_data()
{
    QTest::addColumn<QList<pr::Entrada>>("fichero");
    QTest::addColumn<QStringList>("pasos");
    QTest::addColumn<QString>("atrasadas");
    QTest::addColumn<QString>("quedan"); // in the file at the end

    QTest::newRow("nada programado")
        << QList<pr::Entrada>{} << QStringList{"toma:-", "+3600", "toma:-"} << ""
        << "";
    QTest::newRow("pasada la hora con el programa cerrado: no sale sola")
        << QList<pr::Entrada>{en(-60, "ayer"), en(0, "justo al abrir")}
        << QStringList{"toma:-", "+10", "toma:-"} << "ayer,justo al abrir"
        << "ayer,justo al abrir";
    QTest::newRow("vence con el programa abierto")
        << QList<pr::Entrada>{en(30, "a")}
        << QStringList{"toma:-", "+29", "toma:-", "+1", "toma:a", "toma:-"} << ""
        << "";
    QTest::newRow("dos en el mismo segundo, en su orden")
        << QList<pr::Entrada>{en(30, "primero"), en(30, "segundo"), en(20, "antes")}
        << QStringList{"+30", "toma:antes", "toma:primero", "toma:segundo", "toma:-"} << ""
        << "";
    QTest::newRow("un fallo queda programado y no se repite")
        << QList<pr::Entrada>{en(5, "falla"), en(6, "sale")}
        << QStringList{"+10", "falla:falla", "toma:sale", "+3600", "toma:-"} << ""
        << "falla";
    QTest::newRow("las pasadas y las de ahora, cada una por su lado")
        << QList<pr::Entrada>{en(-5, "vieja"), en(5, "nueva")}
        << QStringList{"+5", "toma:nueva", "toma:-"} << "vieja"
        << "vieja";
}

void TstPlanificador::recorrido()
{
    QFETCH(QList<pr::Entrada>, fichero);
    QFETCH(QStringList, pasos);
    QFETCH(QString, atrasadas);
    QFETCH(QString, quedan);
    QTemporaryDir dir;
    const QString ruta = dir.filePath(pr::kFichero);
    for (const pr::Entrada &e : fichero)
        pr::anadir(ruta, e);
    QDateTime ahora = kInicio;
    Planificador p(ruta, [&ahora] { return ahora; });
    QCOMPARE(p.cargar(), QString());
    QCOMPARE(textos(p.atrasadas()), atrasadas);
    int avisos = 0;
    for (const QString &paso : pasos) {
        if (paso.startsWith(QLatin1Char('+'))) {
            ahora = ahora.addSecs(paso.mid(1).toInt());
            continue;
        }
        const QString accion = paso.section(QLatin1Char(':'), 0, 0);
        const QString esperado = paso.section(QLatin1Char(':'), 1);
        const std::optional<pr::Entrada> e = p.tomarSiguiente();
        QCOMPARE(e ? e->texto : QStringLiteral("-"), esperado);
        if (!e)
            continue;
        // Nothing else goes while one is in flight.
        QVERIFY(!p.tomarSiguiente());
        QCOMPARE(p.intervalo(), -1);
        if (accion == QLatin1String("toma")) {
            p.marcarEnviada(*e);
            // Out of the file at once, on the disk.
            QVERIFY(!pr::leer(ruta).entradas.contains(*e));
        } else {
            avisos += p.marcarFallida(*e) ? 1 : 0;
            QVERIFY(!p.marcarFallida(*e)); // told once
        }
    }
    QCOMPARE(textos(pr::leer(ruta).entradas), quedan);
    QCOMPARE(textos(p.entradas()), quedan);
    QCOMPARE(p.cuantas(), quedan.isEmpty() ? 0 : int(quedan.count(QLatin1Char(',')) + 1));
    QCOMPARE(p.sinEnviar(), avisos);
    // A new start finds what is left among the messages whose time has passed.
    Planificador otra(ruta, [&ahora] { return ahora; });
    QCOMPARE(otra.cargar(), QString());
    QCOMPARE(textos(otra.atrasadas()), quedan);
}

void TstPlanificador::intervalo()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(pr::kFichero);
    QDateTime ahora = kInicio;
    Planificador p(ruta, [&ahora] { return ahora; });
    QCOMPARE(p.cargar(), QString());
    QCOMPARE(p.intervalo(), -1);
    QVERIFY(!p.proxima());
    pr::anadir(ruta, en(-1, "atrasada"));
    pr::anadir(ruta, en(12, "doce"));
    pr::anadir(ruta, en(7200, "dos horas"));
    QCOMPARE(p.cargar(), QString());
    // A message held for the start question is not waited for.
    QCOMPARE(p.proxima(), kInicio.addSecs(12));
    QCOMPARE(p.intervalo(), 12000);
    ahora = ahora.addMSecs(11500);
    QCOMPARE(p.intervalo(), 500);
    ahora = ahora.addSecs(1);
    QCOMPARE(p.intervalo(), 0); // due: at once
    p.marcarEnviada(*p.tomarSiguiente());
    // A long wait is cut into looks at the clock, so a clock put forward is noticed.
    QCOMPARE(p.proxima(), kInicio.addSecs(7200));
    QCOMPARE(p.intervalo(), Planificador::kIntervaloMaximo);
    ahora = kInicio.addSecs(7300); // woken from sleep, or the clock put forward
    QCOMPARE(p.intervalo(), 0);
    QCOMPARE(p.tomarSiguiente()->texto, QStringLiteral("dos horas"));
}

// The program killed after the route accepted a message and before its mark: the message is
// still in the file, and the next start offers it again among those whose time has passed.
// It is the only one that can go twice: the others either left the file before or are
// still to go.
void TstPlanificador::mataEntreAceptarYMarcar()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(pr::kFichero);
    for (const pr::Entrada &e : {en(5, "uno"), en(5, "dos"), en(5, "tres"), en(90, "luego")})
        pr::anadir(ruta, e);
    QStringList aceptados; // what the server took, in order
    QDateTime reloj = kInicio;
    Planificador p(ruta, [&reloj] { return reloj; });
    QCOMPARE(p.cargar(), QString());
    reloj = kInicio.addSecs(10);
    const std::optional<pr::Entrada> uno = p.tomarSiguiente();
    aceptados << uno->texto;
    p.marcarEnviada(*uno);
    const std::optional<pr::Entrada> dos = p.tomarSiguiente();
    aceptados << dos->texto;
    // Killed here: the server has "dos", the file still holds it.
    QCOMPARE(textos(pr::leer(ruta).entradas), QStringLiteral("dos,tres,luego"));

    reloj = kInicio.addSecs(20);
    Planificador despues(ruta, [&reloj] { return reloj; });
    QCOMPARE(despues.cargar(), QString());
    QCOMPARE(textos(despues.atrasadas()), QStringLiteral("dos,tres"));
    // "Sí" to the start question: each goes now, in order.
    for (const pr::Entrada &e : despues.atrasadas()) {
        QVERIFY(despues.tomar(e));
        aceptados << e.texto;
        despues.marcarEnviada(e);
    }
    reloj = kInicio.addSecs(100);
    while (const std::optional<pr::Entrada> e = despues.tomarSiguiente()) {
        aceptados << e->texto;
        despues.marcarEnviada(*e);
    }
    QCOMPARE(aceptados, (QStringList{"uno", "dos", "dos", "tres", "luego"}));
    QVERIFY(!QFile::exists(ruta));
}

// A message sent by hand is in flight like one that goes by itself: never two at once, and
// never one that has already gone.
void TstPlanificador::aManoUnaALaVez()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(pr::kFichero);
    for (const pr::Entrada &e : {en(-5, "vieja"), en(5, "sola"), en(600, "luego")})
        pr::anadir(ruta, e);
    QDateTime ahora = kInicio;
    Planificador p(ruta, [&ahora] { return ahora; });
    QCOMPARE(p.cargar(), QString());
    ahora = kInicio.addSecs(5);
    // The one due goes by itself; meanwhile "Enviar ahora" on another waits.
    const std::optional<pr::Entrada> sola = p.tomarSiguiente();
    QVERIFY(p.hayEnCurso());
    QVERIFY(!p.tomar(en(600, "luego")));
    p.marcarEnviada(*sola);
    // Then it goes, before its time; the timer has nothing to wait for meanwhile.
    QVERIFY(p.tomar(en(600, "luego")));
    QCOMPARE(p.intervalo(), -1);
    QVERIFY(!p.tomarSiguiente());
    p.marcarEnviada(en(600, "luego"));
    // Sent twice by hand: the second finds it gone.
    QVERIFY(!p.tomar(en(600, "luego")));
    // "Sí" to the start question, one after the other.
    QVERIFY(p.tomar(p.atrasadas().first()));
    p.marcarEnviada(en(-5, "vieja"));
    QVERIFY(!p.hayEnCurso());
    QCOMPARE(p.cuantas(), 0);
    QVERIFY(!QFile::exists(ruta));
}

// A sent message whose removal cannot be written is not sent again while the program runs.
void TstPlanificador::marcaQueNoSeGraba()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(pr::kFichero);
    pr::anadir(ruta, en(5, "uno"));
    pr::anadir(ruta, en(5, "dos"));
    QDateTime ahora = kInicio;
    Planificador p(ruta, [&ahora] { return ahora; });
    QCOMPARE(p.cargar(), QString());
    ahora = ahora.addSecs(5);
    const std::optional<pr::Entrada> uno = p.tomarSiguiente();
    // Neither a new file beside it nor the old one rewritten: the file and its folder are
    // root's, and the program runs as a user.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
    {
        test::ComoUsuario usuario;
        QVERIFY(test::errorOf([&] {
                    p.marcarEnviada(*uno);
                }).startsWith(QStringLiteral("No se ha podido grabar \"programados.txt\"")));
    }
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0700) == 0);
    QCOMPARE(textos(pr::leer(ruta).entradas), QStringLiteral("uno,dos"));
    QCOMPARE(p.cargar(), QString());
    QCOMPARE(textos(p.entradas()), QStringLiteral("dos"));
    QCOMPARE(p.tomarSiguiente()->texto, QStringLiteral("dos"));
}

void TstPlanificador::ficheroDanadoNadaSale()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(pr::kFichero);
    const QByteArray danado("2026-12-14T10:00:05+01:00\tmovistar\t600123456\thola\nbasura\n");
    test::writeFile(ruta, danado);
    QDateTime ahora = kInicio;
    Planificador p(ruta, [&ahora] { return ahora; });
    QVERIFY(p.cargar().contains(QStringLiteral("la línea 2")));
    ahora = ahora.addSecs(60);
    QVERIFY(!p.tomarSiguiente());
    QCOMPARE(p.intervalo(), -1);
    QCOMPARE(p.cuantas(), 0);
    QCOMPARE(test::readFile(ruta), danado);
}

// The file changed by a window meanwhile: a deleted message is no longer in flight or
// failed, a moved one goes at its new time.
void TstPlanificador::otroCambioDelFichero()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(pr::kFichero);
    const pr::Entrada a = en(5, "a");
    pr::anadir(ruta, a);
    pr::anadir(ruta, en(6, "b"));
    QDateTime ahora = kInicio;
    Planificador p(ruta, [&ahora] { return ahora; });
    QCOMPARE(p.cargar(), QString());
    ahora = ahora.addSecs(10);
    QVERIFY(p.marcarFallida(*p.tomarSiguiente()));
    const std::optional<pr::Entrada> b = p.tomarSiguiente();
    QCOMPARE(b->texto, QStringLiteral("b"));
    QCOMPARE(p.sinEnviar(), 1);
    // "b" deleted in the window while it was in flight; "a" moved a minute on.
    QVERIFY(pr::quitar(ruta, *b));
    QVERIFY(pr::cambiarHora(ruta, a, kInicio.addSecs(70)));
    QCOMPARE(p.cargar(), QString());
    QCOMPARE(p.sinEnviar(), 0);
    QCOMPARE(p.intervalo(), 60000);
    ahora = kInicio.addSecs(70);
    QCOMPARE(p.tomarSiguiente()->texto, QStringLiteral("a"));
}

QTEST_GUILESS_MAIN(TstPlanificador)
#include "tst_planificador.moc"
