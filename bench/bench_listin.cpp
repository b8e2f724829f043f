// Phone book sizes against the time to load and save "nombres.txt" and to fill the phone
// book window's grid: in a new window (fill) and again in the same one (refill). Each save
// follows a change of one entry, so it writes the whole file and flushes it to disk. Run on
// demand:
//   cmake --build build --target bench_listin && ./build/bench/bench_listin
// With arguments it times one operation in a fresh process and prints milliseconds, for
// bench_start to set beside plain reads and writes of the same bytes:
//   bench_listin load FILE        one load of FILE, as at start
//   bench_listin read FILE        one load, then every entry read
//   bench_listin save FILE        one load of FILE and a change of its last entry (not
//                                 timed), then one save over FILE
#include "Medir.h"
#include "app/Programa.h"
#include "phonebook/Listin.h"
#include "phonebook/TVLista.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace pulsara;

namespace
{

TEntrada entradaDePrueba(int i)
{
    return TEntrada::crear(QStringLiteral("Persona número %1").arg(i, 6, 10, QLatin1Char('0')),
                           QStringLiteral("6%1").arg(i, 8, 10, QLatin1Char('0')),
                           i % 3 == 0 ? QStringLiteral("MoviStar")
                                      : QStringLiteral("Sin Compañia"));
}

} // namespace

// One load, or one save after an untimed load, in this fresh process.
int unaOperacion(const QString &que, const QString &fichero)
{
    Listin l;
    QElapsedTimer t;
    if (que == QLatin1String("load")) {
        t.start();
        l.cargar(fichero);
    } else if (que == QLatin1String("read")) {
        t.start();
        l.cargar(fichero);
        for (int n = 1; n <= l.cuenta(); ++n)
            l.entrada(n);
    } else if (que == QLatin1String("save")) {
        l.cargar(fichero);
        l.cambiar(l.cuenta(),
                  TEntrada::crear(QStringLiteral("Cambiada"), QStringLiteral("7"), QString()));
        t.start();
        l.salvar(fichero);
    } else {
        std::fprintf(stderr, "usage: bench_listin [load FILE | read FILE | save FILE]\n");
        return 2;
    }
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("%.3f %d\n", ms, l.cuenta());
    return 0;
}

int main(int argc, char **argv)
{
    if (argc >= 3)
        return unaOperacion(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    Programa::prepararAplicacion();

    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("nombres.txt"));
    Programa programa(dir.path());
    TVPrincipal &principal = programa.principal;

    std::printf("%8s %9s %9s %9s %9s %9s %9s\n", "entries", "load", "save", "fill", "refill",
                "load/1k", "save/1k");
    std::printf("%8s %9s %9s %9s %9s %9s %9s\n", "", "ms", "ms", "ms", "ms", "ms", "ms");
    for (const int n : {1000, 10000, 100000}) {
        Listin origen;
        for (int i = 0; i < n; ++i)
            origen.anadir(entradaDePrueba(i));
        origen.salvar(ruta);

        // A change before each save, so that each one writes.
        int cambio = 0;
        const double guardar = medir([&] { origen.cambiar(1, entradaDePrueba(n + ++cambio)); },
                                     [&] { origen.salvar(ruta); });
        Listin cargada;
        const double cargar = medir([&] { cargada = Listin(); }, [&] { cargada.cargar(ruta); });
        if (cargada.cuenta() != n)
            qFatal("loaded %d of %d entries", cargada.cuenta(), n);

        principal.listin() = cargada;
        std::unique_ptr<TVLista> ventana;
        // A new window each time: the first fill makes every cell.
        const double llenar = medir(
            [&] {
                ventana.reset();
                principal.listin() = Listin();
                ventana = std::make_unique<TVLista>(principal);
                principal.listin() = cargada;
            },
            [&] { ventana->actualizar(); });
        // The same window again, as after each change: the cells are there already.
        const double rellenar = medir([] {}, [&] { ventana->actualizar(); });
        ventana.reset();
        principal.listin() = Listin();

        std::printf("%8d %9.1f %9.1f %9.1f %9.1f %9.2f %9.2f\n", n, cargar, guardar, llenar,
                    rellenar, cargar * 1000 / n, guardar * 1000 / n);
    }
    return 0;
}
