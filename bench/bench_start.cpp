// Whole-process figures of the program, each paired run by run with a reference measured in
// the same run, the programs taking turns in an order that rotates from run to run:
//  - start to main window shown, resident memory, close request to exit: the program with
//    no data, with a phone book of a million entries as it writes them, and with the same
//    entries holding an earlier version's leftovers after their texts, against a bare Qt
//    main window with one line edit (bench_bare); the file with leftovers must still hold
//    its bytes and time after every close;
//  - "Listin" clicked to window shown: with the large phone book against none;
//  - the stored-messages window opened from its menu item and closed again, with 100,000
//    stored messages (as the program writes them, and with leftovers) against 3, and the
//    memory it takes while open, after it closed and at the peak;
//  - one load, one read of every entry and one save after a change, each in a fresh
//    process (bench_listin), against dd reading the same file and dd writing it with fsync.
// Each line gives the medians of the figure and of its reference and the min, median and
// max of their ratios taken run by run.
//
// Needs an X display with a window manager (openbox), as a user's desktop has:
//   xvfb-run -a -s "-screen 0 1280x1024x24" sh -c 'openbox & sleep 1; ./build/bench/bench_start'
// Options: --runs N (9), --entries N (1000000), --messages N (100000), --pulsara PATH,
// --bare PATH, --listin PATH (another build of the same programs), --windows-only (no load
// and save), --click-y N (where "Listin" lies in the main window, from its top).
#include "Pares.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <thread>

using pares::ahora;
using pares::morir;

namespace
{

struct X {
    Display *dpy = nullptr;
    Window raiz = 0;
    Atom protocolos, borrar, nombreNet, utf8, wmCheck;
};
X x;

std::string titulo(Window w)
{
    Atom tipo;
    int formato;
    unsigned long n, resto;
    unsigned char *datos = nullptr;
    std::string t;
    if (XGetWindowProperty(x.dpy, w, x.nombreNet, 0, 256, False, x.utf8, &tipo, &formato, &n,
                           &resto, &datos) == Success &&
        datos) {
        t.assign(reinterpret_cast<char *>(datos), n);
        XFree(datos);
    }
    return t;
}

int ignorarErrores(Display *, XErrorEvent *)
{
    return 0;
}

// Waits for the next X event, up to a time limit.
bool siguiente(XEvent &ev, double limite)
{
    while (!XPending(x.dpy)) {
        const double queda = limite - ahora();
        if (queda <= 0)
            return false;
        pollfd p{ConnectionNumber(x.dpy), POLLIN, 0};
        poll(&p, 1, int(queda) + 1);
    }
    XNextEvent(x.dpy, &ev);
    return true;
}

// Waits until a top-level window with the given title is mapped; returns it, or 0.
Window esperarMapa(const std::string &buscado, double limite)
{
    XEvent ev;
    while (siguiente(ev, limite)) {
        Window w = 0;
        if (ev.type == CreateNotify && ev.xcreatewindow.parent == x.raiz) {
            XSelectInput(x.dpy, ev.xcreatewindow.window, StructureNotifyMask);
            // It may have been mapped before we listened.
            XWindowAttributes a;
            if (XGetWindowAttributes(x.dpy, ev.xcreatewindow.window, &a) &&
                a.map_state == IsViewable)
                w = ev.xcreatewindow.window;
        } else if (ev.type == MapNotify) {
            w = ev.xmap.window;
        }
        if (w && titulo(w) == buscado)
            return w;
    }
    return 0;
}

void mensaje(Window w, Atom a, long d1, long d2)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = x.protocolos;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(a);
    ev.xclient.data.l[1] = CurrentTime;
    ev.xclient.data.l[2] = d1;
    ev.xclient.data.l[3] = d2;
    XSendEvent(x.dpy, w, False, NoEventMask, &ev);
    XFlush(x.dpy);
}

// Lets the program settle after a window appeared or went, before its memory is read.
void reposo()
{
    XSync(x.dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

// A line of /proc/PID/status in MiB: VmRSS, the memory in use, or VmHWM, its peak so far.
double memoriaMiB(pid_t pid, const char *campo = "VmRSS")
{
    const std::string ruta = "/proc/" + std::to_string(pid) + "/status";
    FILE *f = std::fopen(ruta.c_str(), "r");
    if (!f)
        return -1;
    char linea[256];
    double kb = -1;
    while (std::fgets(linea, sizeof linea, f))
        if (std::strncmp(linea, campo, std::strlen(campo)) == 0 &&
            std::sscanf(linea + std::strlen(campo), ": %lf", &kb) == 1)
            break;
    std::fclose(f);
    return kb / 1024.0;
}

// The argument vector of a program: its path, its arguments, a null.
std::vector<char *> lineaDeOrdenes(const std::string &exe, const std::vector<std::string> &args)
{
    std::vector<char *> argv{const_cast<char *>(exe.c_str())};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

pid_t lanzar(const std::string &exe, const std::string &carpeta)
{
    const pid_t pid = fork();
    if (pid < 0)
        morir("fork");
    if (pid == 0) {
        if (chdir(carpeta.c_str()) != 0)
            _exit(127);
        setenv("HOME", (carpeta + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (carpeta + "/home/.config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (carpeta + "/home").c_str(), 1);
        std::vector<char *> argv = lineaDeOrdenes(exe, {});
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

pares::Cifras cifras;

void matar(pid_t pid, const std::string &porque)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    morir(porque);
}

// Waits until the window is unmapped or destroyed.
void esperarCierre(Window w)
{
    XEvent ev;
    while (siguiente(ev, ahora() + 20000))
        if ((ev.type == UnmapNotify && ev.xunmap.window == w) ||
            (ev.type == DestroyNotify && ev.xdestroywindow.window == w))
            return;
}

void tecla(KeySym k, bool abajo)
{
    XTestFakeKeyEvent(x.dpy, XKeysymToKeycode(x.dpy, k), abajo ? True : False, CurrentTime);
    XFlush(x.dpy);
}

// Does what opens a window and waits for it: how long it took and the memory it added.
Window abrirVentana(pid_t pid, const std::string &clave, const char *titulo, double antes,
                    const std::function<void()> &pulsar)
{
    XSync(x.dpy, False);
    const double c0 = ahora();
    pulsar();
    const Window v = esperarMapa(titulo, c0 + 20000);
    const double c1 = ahora();
    if (!v)
        matar(pid, clave + ": the window \"" + titulo + "\" did not open");
    cifras.poner(clave + " open", c1 - c0);
    reposo();
    cifras.poner(clave + " rss open", memoriaMiB(pid) - antes);
    return v;
}

// Asks the window to close and waits until it went; the milliseconds that took.
double cerrarVentana(Window v)
{
    XSelectInput(x.dpy, v, StructureNotifyMask);
    const double c0 = ahora();
    mensaje(v, x.borrar, 0, 0);
    esperarCierre(v);
    return ahora() - c0;
}

// What to do in the main window between its start and its close.
enum class Que { Nada, Listin, Almacen };

// One program from start to exit.
void unaVentana(const std::string &clave, const std::string &exe, const std::string &carpeta,
                const std::string &nombre, Que que = Que::Nada, int clicX = -1, int clicY = -1)
{
    std::system(("rm -rf '" + carpeta + "/home' && mkdir -p '" + carpeta +
                 "/home/.config' && chmod 700 '" + carpeta + "/home'")
                    .c_str());
    XSync(x.dpy, True);
    const double t0 = ahora();
    const pid_t pid = lanzar(exe, carpeta);
    const Window w = esperarMapa(nombre, t0 + 20000);
    const double t1 = ahora();
    if (!w)
        matar(pid, clave + ": no window \"" + nombre + "\"");
    cifras.poner(clave + " start", t1 - t0);
    reposo();
    cifras.poner(clave + " rss", memoriaMiB(pid));

    const double antes = memoriaMiB(pid);
    if (que == Que::Listin) {
        int rx, ry;
        Window hijo;
        XTranslateCoordinates(x.dpy, w, x.raiz, clicX, clicY, &rx, &ry, &hijo);
        XTestFakeMotionEvent(x.dpy, -1, rx, ry, CurrentTime);
        const Window lista = abrirVentana(pid, clave, "Listín telefonico", antes, [] {
            XTestFakeButtonEvent(x.dpy, 1, True, CurrentTime);
            XTestFakeButtonEvent(x.dpy, 1, False, CurrentTime);
            XFlush(x.dpy);
        });
        cerrarVentana(lista);
        reposo();
    } else if (que == Que::Almacen) {
        const double picoAntes = memoriaMiB(pid, "VmHWM");
        // "Editar/Borrar Mensajes Almacenados", the last item of the menu "&Mensaje".
        tecla(XK_Alt_L, true);
        tecla(XK_m, true);
        tecla(XK_m, false);
        tecla(XK_Alt_L, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        tecla(XK_Up, true);
        tecla(XK_Up, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Window v = abrirVentana(pid, clave, "Mensajes Almacenados", antes, [] {
            tecla(XK_Return, true);
            tecla(XK_Return, false);
        });
        cifras.poner(clave + " close", cerrarVentana(v));
        reposo();
        cifras.poner(clave + " rss kept", memoriaMiB(pid) - antes);
        cifras.poner(clave + " peak", std::max(0.0, memoriaMiB(pid, "VmHWM") - picoAntes));
    }

    const double c0 = ahora();
    mensaje(w, x.borrar, 0, 0);
    int estado = 0;
    while (waitpid(pid, &estado, WNOHANG) == 0) {
        if (ahora() - c0 > 20000)
            matar(pid, clave + ": did not exit");
        XEvent ev;
        while (XPending(x.dpy))
            XNextEvent(x.dpy, &ev);
        usleep(200);
    }
    cifras.poner(clave + " exit", ahora() - c0);
}

void escribir(const std::string &ruta, const std::string &datos)
{
    FILE *f = std::fopen(ruta.c_str(), "wb");
    if (!f || std::fwrite(datos.data(), 1, datos.size(), f) != datos.size() || std::fclose(f))
        morir("cannot write " + ruta);
}

// A field of a record: its length byte and text, cut to its capacity; with leftovers, the
// letters an earlier version left after the text up to the field's end.
void ponerCampo(char *campo, int capacidad, const char *texto, bool conRelleno, int semilla)
{
    const int largo = std::min(int(std::strlen(texto)), capacidad);
    campo[0] = char(largo);
    std::memcpy(campo + 1, texto, size_t(largo));
    for (int k = 1 + largo; conRelleno && k <= capacidad; ++k)
        campo[k] = char('a' + (semilla + k) % 26);
}

// The phone book file of n entries, as the program writes it or with leftovers.
void escribirListin(const std::string &ruta, int n, bool conRelleno)
{
    std::string datos;
    datos.reserve(size_t(n) * 153);
    for (int i = 0; i < n; ++i) {
        char reg[153] = {};
        char texto[64];
        auto campo = [&](int at, const char *t) { ponerCampo(reg + at, 50, t, conRelleno, i); };
        std::snprintf(texto, sizeof texto, "Persona n\xfamero %07d", i);
        campo(0, texto);
        std::snprintf(texto, sizeof texto, "6%08d", i);
        campo(51, texto);
        campo(102, i % 3 == 0 ? "MoviStar" : "Sin Compa\xf1ia");
        datos.append(reg, 153);
    }
    escribir(ruta, datos);
}

// The store of n messages, as the program writes it or with leftovers.
void escribirAlmacen(const std::string &ruta, int n, bool conRelleno)
{
    std::string datos;
    datos.reserve(size_t(n) * 212);
    for (int i = 0; i < n; ++i) {
        char reg[212] = {};
        char texto[200];
        std::snprintf(texto, sizeof texto, "d%d@example.org", i);
        ponerCampo(reg, 50, texto, conRelleno, i);
        std::snprintf(texto, sizeof texto, "Mensaje %d %s", i, std::string(140, 'x').c_str());
        ponerCampo(reg + 51, 160, texto, conRelleno, i);
        datos.append(reg, 212);
    }
    escribir(ruta, datos);
}

// The programs are started from folders of their own: every path given must be absolute.
std::string absoluta(const std::string &ruta)
{
    char *real = realpath(ruta.c_str(), nullptr);
    if (!real)
        morir("cannot find " + ruta);
    std::string s(real);
    std::free(real);
    return s;
}

// A program built beside this one.
std::string junto(const char *nombre)
{
    const std::string yo = absoluta("/proc/self/exe");
    return yo.substr(0, yo.rfind('/')) + "/" + nombre;
}

// Size and time of the last change: whether a file was written.
std::pair<off_t, long long> huella(const std::string &ruta)
{
    struct stat st;
    if (stat(ruta.c_str(), &st) != 0)
        return {-1, 0};
    return {st.st_size, (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

bool hayGestorDeVentanas()
{
    Atom tipo;
    int formato;
    unsigned long n, resto;
    unsigned char *datos = nullptr;
    const bool hay = XGetWindowProperty(x.dpy, x.raiz, x.wmCheck, 0, 1, False, XA_WINDOW, &tipo,
                                        &formato, &n, &resto, &datos) == Success &&
                     datos && n == 1;
    if (datos)
        XFree(datos);
    return hay;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 9;
    int entradas = 1000000;
    int mensajes = 100000;
    std::string pulsara = PULSARA_EXE;
    std::string bare = junto("bench_bare");
    std::string listin = junto("bench_listin");
    bool soloVentanas = false;
    int clicX = 32 + 44, clicY = 160 + 12 + 20;
    for (int i = 1; i < argc; i += 2) {
        const std::string o = argv[i];
        if (o == "--windows-only") {
            soloVentanas = true;
            --i;
            continue;
        }
        if (i + 1 >= argc)
            morir("option " + o + " needs a value");
        if (o == "--runs")
            runs = std::atoi(argv[i + 1]);
        else if (o == "--entries")
            entradas = std::atoi(argv[i + 1]);
        else if (o == "--messages")
            mensajes = std::atoi(argv[i + 1]);
        else if (o == "--pulsara")
            pulsara = absoluta(argv[i + 1]);
        else if (o == "--bare")
            bare = absoluta(argv[i + 1]);
        else if (o == "--listin")
            listin = absoluta(argv[i + 1]);
        else if (o == "--click-y")
            clicY = std::atoi(argv[i + 1]);
        else
            morir("unknown option " + o);
    }

    x.dpy = XOpenDisplay(nullptr);
    if (!x.dpy)
        morir("no X display (run it under xvfb-run)");
    XSetErrorHandler(ignorarErrores);
    x.raiz = DefaultRootWindow(x.dpy);
    x.protocolos = XInternAtom(x.dpy, "WM_PROTOCOLS", False);
    x.borrar = XInternAtom(x.dpy, "WM_DELETE_WINDOW", False);
    x.nombreNet = XInternAtom(x.dpy, "_NET_WM_NAME", False);
    x.utf8 = XInternAtom(x.dpy, "UTF8_STRING", False);
    x.wmCheck = XInternAtom(x.dpy, "_NET_SUPPORTING_WM_CHECK", False);
    if (!hayGestorDeVentanas())
        morir("no window manager: start openbox on the display first");
    XSelectInput(x.dpy, x.raiz, SubstructureNotifyMask);

    char plantilla[] = "/tmp/bench_start.XXXXXX";
    if (!mkdtemp(plantilla))
        morir("mkdtemp");
    const std::string base = plantilla;
    const std::string vacia = base + "/vacia", llena = base + "/llena", antigua = base + "/antigua",
                      ref = base + "/bare", pocos = base + "/pocos", muchos = base + "/muchos",
                      muchosAntiguos = base + "/muchos-antiguos";
    for (const std::string &c : {vacia, llena, antigua, ref, pocos, muchos, muchosAntiguos})
        std::system(("mkdir -p '" + c + "'").c_str());
    escribirListin(llena + "/nombres.txt", entradas, false);
    escribirListin(antigua + "/nombres.txt", entradas, true);
    escribirAlmacen(pocos + "/almacen.txt", 3, false);
    escribirAlmacen(muchos + "/almacen.txt", mensajes, false);
    escribirAlmacen(muchosAntiguos + "/almacen.txt", mensajes, true);
    // Files nobody changes must keep their bytes and time through every run.
    const std::vector<std::string> intactos = {antigua + "/nombres.txt", llena + "/nombres.txt",
                                               muchos + "/almacen.txt",
                                               muchosAntiguos + "/almacen.txt"};
    std::vector<std::pair<off_t, long long>> huellas;
    for (const std::string &f : intactos)
        huellas.push_back(huella(f));

    const std::string titulo = "Pulsara V4.5";
    const std::vector<std::function<void()>> ventanas = {
        [&] { unaVentana("bare", bare, ref, "bench_bare"); },
        [&] { unaVentana("empty", pulsara, vacia, titulo, Que::Listin, clicX, clicY); },
        [&] { unaVentana("full", pulsara, llena, titulo, Que::Listin, clicX, clicY); },
        [&] { unaVentana("old", pulsara, antigua, titulo); },
        [&] { unaVentana("alm3", pulsara, pocos, titulo, Que::Almacen); },
        [&] { unaVentana("almN", pulsara, muchos, titulo, Que::Almacen); },
        [&] { unaVentana("almN old", pulsara, muchosAntiguos, titulo, Que::Almacen); },
    };
    const std::string fichero = llena + "/nombres.txt";
    const std::string copia = base + "/copia.txt";
    const auto leer = [&](const std::string &clave, const std::vector<std::string> &args) {
        std::string s;
        pares::proceso(listin, args, &s);
        cifras.poner(clave, std::atof(s.c_str()));
    };
    // The two writes with fsync each start from a disk with nothing else left to write.
    const std::vector<std::function<void()>> ficheros = {
        [&] {
            leer("load", {"load", fichero});
        },
        [&] {
            leer("read", {"read", fichero});
        },
        [&] {
            cifras.poner("dd read",
                         pares::proceso("dd", {"if=" + fichero, "of=/dev/null", "bs=1M"}));
        },
        [&] {
            for (const std::string &origen : {fichero, antigua + "/nombres.txt"}) {
                std::system(("cp '" + origen + "' '" + copia + "'").c_str());
                sync();
                leer(origen == fichero ? "save" : "save old", {"save", copia});
                if (huella(copia).first != off_t(entradas) * 153)
                    morir("the save wrote a file of the wrong size");
            }
        },
        [&] {
            unlink(copia.c_str());
            sync();
            cifras.poner("dd write", pares::proceso("dd", {"if=" + fichero, "of=" + copia, "bs=1M",
                                                           "conv=fsync"}));
        },
    };

    for (int r = 0; r < runs; ++r) {
        for (size_t i = 0; i < ventanas.size(); ++i)
            ventanas[(i + size_t(r)) % ventanas.size()]();
        if (!soloVentanas)
            for (size_t i = 0; i < ficheros.size(); ++i)
                ficheros[(i + size_t(r)) % ficheros.size()]();
        unlink(copia.c_str());
        std::fprintf(stderr, "run %d of %d\n", r + 1, runs);
    }
    std::vector<std::string> escritos;
    for (size_t i = 0; i < intactos.size(); ++i)
        if (huella(intactos[i]) != huellas[i])
            escritos.push_back(intactos[i].substr(base.size() + 1));
    std::system(("rm -rf '" + base + "'").c_str());

    std::printf("%d entries in the phone book (%.1f MB), %d stored messages (%.1f MB)\n", entradas,
                entradas * 153 / 1e6, mensajes, mensajes * 212 / 1e6);
    pares::cabecera(runs);
    auto &c = cifras;
    c.fila("start to window shown, no data", "empty start", "bare start", "bare", "ms");
    c.fila("start to window shown, large phone book", "full start", "bare start", "bare", "ms");
    c.fila("  the same, with leftovers", "old start", "bare start", "bare", "ms");
    c.fila("resident memory, no data", "empty rss", "bare rss", "bare", "Mi");
    c.fila("resident memory, large phone book", "full rss", "bare rss", "bare", "Mi");
    c.fila("  the same, with leftovers", "old rss", "bare rss", "bare", "Mi");
    c.fila("close request to exit, no data", "empty exit", "bare exit", "bare", "ms");
    c.fila("close request to exit, large phone book", "full exit", "bare exit", "bare", "ms");
    c.fila("  the same, with leftovers", "old exit", "bare exit", "bare", "ms");
    c.fila("\"Listin\" clicked to shown, large phone book", "full open", "empty open", "no data",
           "ms");
    c.fila("stored messages: menu to window shown, many", "almN open", "alm3 open", "3 messages",
           "ms");
    c.fila("  the same, many with leftovers", "almN old open", "alm3 open", "3 messages", "ms");
    c.fila("stored messages: close unchanged, many", "almN close", "alm3 close", "3 messages",
           "ms");
    c.fila("  the same, many with leftovers", "almN old close", "alm3 close", "3 messages", "ms");
    c.fila("  close unchanged, many, against a bare exit", "almN close", "bare exit", "bare exit",
           "ms");
    std::printf(
        "%-44s open %+.1f Mi (3: %+.1f), after close %+.1f Mi (3: %+.1f), new peak "
        "%+.1f Mi (3: %+.1f)\n",
        "stored messages, many: memory (medians)", pares::mediana(c.valores["almN rss open"]),
        pares::mediana(c.valores["alm3 rss open"]), pares::mediana(c.valores["almN rss kept"]),
        pares::mediana(c.valores["alm3 rss kept"]), pares::mediana(c.valores["almN peak"]),
        pares::mediana(c.valores["alm3 peak"]));
    std::printf("%-44s %s\n", "files nobody changed, after every run",
                escritos.empty() ? "bytes and time kept" : "WRITTEN:");
    for (const std::string &e : escritos)
        std::printf("  %s\n", e.c_str());
    if (soloVentanas)
        return 0;
    c.fila("phone book load, fresh process", "load", "dd read", "dd read", "ms");
    c.fila("phone book read of every entry", "read", "dd read", "dd read", "ms");
    c.fila("phone book save after a change", "save", "dd write", "dd wr+fsync", "ms");
    c.fila("  the same, file with leftovers", "save old", "dd write", "dd wr+fsync", "ms");
    return 0;
}
