// Whole-process figures of the program, each beside a reference measured in the same run:
//  - start to main window shown, resident memory, close request to exit: Pulsara with no
//    phone book and with a large one, against a bare Qt window (bench_bare);
//  - "Listín" clicked to window shown, and the memory still held after it closes: with the
//    large phone book against the same with none;
//  - one load and one save in a fresh process (bench_listin load/save) against dd reading
//    the same file and dd writing it with fsync.
// Medians of the runs; the programs take turns in each run.
//
// Needs an X display without a window manager, so that nothing stands between the programs
// and the server:  xvfb-run -a -s "-screen 0 1280x1024x24" ./build/bench/bench_start
// Options: --runs N (15), --entries N (100000), --pulsara PATH, --bare PATH, --listin PATH
// (another build of the same programs), --other PATH (a second build of the program, its
// windows measured in the same runs, for figures before and after a change), --windows-only
// (no load and save), --click-y N (where "Listín" lies in the main window, from its top;
// 192 by default).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

double ahora()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void morir(const std::string &texto)
{
    std::fprintf(stderr, "bench_start: %s\n", texto.c_str());
    std::exit(1);
}

struct X {
    Display *dpy = nullptr;
    Window raiz = 0;
    Atom protocolos, borrar, nombreNet, utf8;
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

double memoriaMiB(pid_t pid)
{
    const std::string ruta = "/proc/" + std::to_string(pid) + "/status";
    FILE *f = std::fopen(ruta.c_str(), "r");
    if (!f)
        return -1;
    char linea[256];
    double kb = -1;
    while (std::fgets(linea, sizeof linea, f))
        if (std::sscanf(linea, "VmRSS: %lf", &kb) == 1)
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

pid_t lanzar(const std::string &exe, const std::string &carpeta,
             const std::vector<std::string> &args = {})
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
        std::vector<char *> argv = lineaDeOrdenes(exe, args);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::map<std::string, std::vector<double>> cifras;

// One program from start to exit. With a click point, the phone book window is opened
// from it and closed again before the program is asked to close.
void unaVentana(const std::string &clave, const std::string &exe, const std::string &carpeta,
                const std::string &nombre, int clicX = -1, int clicY = -1)
{
    std::system(("rm -rf '" + carpeta + "/home' && mkdir -p '" + carpeta +
                 "/home/.config' && chmod 700 '" + carpeta + "/home'")
                    .c_str());
    XSync(x.dpy, True);
    const double t0 = ahora();
    const pid_t pid = lanzar(exe, carpeta);
    const Window w = esperarMapa(nombre, t0 + 20000);
    const double t1 = ahora();
    if (!w) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        morir(clave + ": no window \"" + nombre + "\"");
    }
    cifras[clave + " start"].push_back(t1 - t0);
    reposo();
    cifras[clave + " rss"].push_back(memoriaMiB(pid));

    if (clicX >= 0) {
        const double antes = memoriaMiB(pid);
        int rx, ry;
        Window hijo;
        XTranslateCoordinates(x.dpy, w, x.raiz, clicX, clicY, &rx, &ry, &hijo);
        XTestFakeMotionEvent(x.dpy, -1, rx, ry, CurrentTime);
        XSync(x.dpy, False);
        const double c0 = ahora();
        XTestFakeButtonEvent(x.dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(x.dpy, 1, False, CurrentTime);
        XFlush(x.dpy);
        const Window lista = esperarMapa("Listín telefonico", c0 + 20000);
        const double c1 = ahora();
        if (!lista) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            morir(clave + ": the phone book window did not open");
        }
        cifras[clave + " listin"].push_back(c1 - c0);
        reposo();
        cifras[clave + " listin rss open"].push_back(memoriaMiB(pid) - antes);
        XSelectInput(x.dpy, lista, StructureNotifyMask);
        mensaje(lista, x.borrar, 0, 0);
        XEvent ev;
        while (siguiente(ev, ahora() + 10000))
            if ((ev.type == UnmapNotify && ev.xunmap.window == lista) ||
                (ev.type == DestroyNotify && ev.xdestroywindow.window == lista))
                break;
        reposo();
        cifras[clave + " listin rss kept"].push_back(memoriaMiB(pid) - antes);
    }

    const double c0 = ahora();
    mensaje(w, x.borrar, 0, 0);
    int estado = 0;
    while (waitpid(pid, &estado, WNOHANG) == 0) {
        if (ahora() - c0 > 20000) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            morir(clave + ": did not exit");
        }
        XEvent ev;
        while (XPending(x.dpy))
            XNextEvent(x.dpy, &ev);
        usleep(200);
    }
    cifras[clave + " close"].push_back(ahora() - c0);
}

// A whole process, timed from fork to exit; its first output line.
double proceso(const std::string &exe, const std::vector<std::string> &args, std::string *salida)
{
    int tubo[2];
    if (pipe(tubo) != 0)
        morir("pipe");
    const double t0 = ahora();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(tubo[1], 1);
        const int nulo = open("/dev/null", O_WRONLY);
        dup2(nulo, 2);
        close(tubo[0]);
        std::vector<char *> argv = lineaDeOrdenes(exe, args);
        execvp(exe.c_str(), argv.data());
        _exit(127);
    }
    close(tubo[1]);
    std::string texto;
    char buf[256];
    ssize_t n;
    while ((n = read(tubo[0], buf, sizeof buf)) > 0)
        texto.append(buf, size_t(n));
    close(tubo[0]);
    int estado = 0;
    waitpid(pid, &estado, 0);
    const double t = ahora() - t0;
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        morir(exe + " failed");
    if (salida)
        *salida = texto;
    return t;
}

// The phone book file of n entries, as the program writes it.
void escribirListin(const std::string &ruta, int n)
{
    std::string datos;
    datos.reserve(size_t(n) * 153);
    for (int i = 0; i < n; ++i) {
        char reg[153] = {};
        char texto[64];
        auto campo = [&](int at, const char *t) {
            const size_t largo = std::strlen(t);
            reg[at] = char(largo);
            std::memcpy(reg + at + 1, t, largo);
        };
        std::snprintf(texto, sizeof texto, "Persona n\xfamero %06d", i);
        campo(0, texto);
        std::snprintf(texto, sizeof texto, "6%08d", i);
        campo(51, texto);
        campo(102, i % 3 == 0 ? "MoviStar" : "Sin Compa\xf1ia");
        datos.append(reg, 153);
    }
    FILE *f = std::fopen(ruta.c_str(), "wb");
    if (!f || std::fwrite(datos.data(), 1, datos.size(), f) != datos.size() || std::fclose(f))
        morir("cannot write " + ruta);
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

} // namespace

int main(int argc, char **argv)
{
    int runs = 15;
    int entradas = 100000;
    std::string pulsara = PULSARA_EXE;
    std::string bare = junto("bench_bare");
    std::string listin = junto("bench_listin");
    std::string otra;
    bool soloVentanas = false;
    int clicX = 32 + 44, clicY = -1;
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
        else if (o == "--pulsara")
            pulsara = absoluta(argv[i + 1]);
        else if (o == "--bare")
            bare = absoluta(argv[i + 1]);
        else if (o == "--listin")
            listin = absoluta(argv[i + 1]);
        else if (o == "--other")
            otra = absoluta(argv[i + 1]);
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
    XSelectInput(x.dpy, x.raiz, SubstructureNotifyMask);

    char plantilla[] = "/tmp/bench_start.XXXXXX";
    if (!mkdtemp(plantilla))
        morir("mkdtemp");
    const std::string base = plantilla;
    const std::string vacia = base + "/vacia", llena = base + "/llena", ref = base + "/bare";
    std::system(("mkdir -p '" + vacia + "' '" + llena + "' '" + ref + "'").c_str());
    const std::string fichero = llena + "/nombres.txt";
    escribirListin(fichero, entradas);

    // Where "Listín" lies: about its centre, in the client area below the menu bar.
    if (clicY < 0)
        clicY = 160 + 12 + 20;

    for (int r = 0; r < runs; ++r) {
        unaVentana("bare", bare, ref, "bench_bare");
        unaVentana("empty", pulsara, vacia, "Pulsara V4.5", clicX, clicY);
        unaVentana("full", pulsara, llena, "Pulsara V4.5", clicX, clicY);
        if (!otra.empty()) {
            unaVentana("other empty", otra, vacia, "Pulsara V4.5", clicX, clicY);
            unaVentana("other full", otra, llena, "Pulsara V4.5", clicX, clicY);
        }
        if (soloVentanas) {
            std::fprintf(stderr, "run %d of %d\n", r + 1, runs);
            continue;
        }

        std::string s;
        proceso(listin, {"load", fichero}, &s);
        cifras["load"].push_back(std::atof(s.c_str()));
        cifras["dd read"].push_back(
            proceso("dd", {"if=" + fichero, "of=/dev/null", "bs=1M"}, nullptr));
        // The two writes with fsync each start from a disk with nothing else left to write
        // (the runs above saved phone books), and take turns in going first.
        const std::string copia = base + "/copia.txt";
        const auto guardar = [&] {
            unlink(copia.c_str());
            sync();
            proceso(listin, {"save", fichero, copia}, &s);
            cifras["save"].push_back(std::atof(s.c_str()));
            struct stat st;
            if (stat(copia.c_str(), &st) != 0 || st.st_size != off_t(entradas) * 153)
                morir("the save wrote a file of the wrong size");
        };
        const auto copiar = [&] {
            unlink(copia.c_str());
            sync();
            cifras["dd write"].push_back(
                proceso("dd", {"if=" + fichero, "of=" + copia, "bs=1M", "conv=fsync"}, nullptr));
        };
        if (r % 2) {
            guardar();
            copiar();
        } else {
            copiar();
            guardar();
        }
        unlink(copia.c_str());
        std::fprintf(stderr, "run %d of %d\n", r + 1, runs);
    }
    std::system(("rm -rf '" + base + "'").c_str());

    auto m = [](const char *k) { return median(cifras[k]); };
    std::printf("medians of %d runs, %d entries (%.1f MB)\n", runs, entradas, entradas * 153 / 1e6);
    std::printf("%-42s %10s %12s %10s %7s\n", "what", "pulsara", "reference", "ref", "ratio");
    auto fila = [](const char *que, double v, const char *nref, double r, const char *u) {
        std::printf("%-42s %8.1f%s %10.1f%s %-10s %7.2f\n", que, v, u, r, u, nref,
                    r > 0 ? v / r : 0);
    };
    fila("start to window shown, no phone book", m("empty start"), "bare", m("bare start"), "ms");
    fila("start to window shown, large phone book", m("full start"), "bare", m("bare start"), "ms");
    fila("resident memory, no phone book", m("empty rss"), "bare", m("bare rss"), "Mi");
    fila("resident memory, large phone book", m("full rss"), "bare", m("bare rss"), "Mi");
    fila("close request to exit, no phone book", m("empty close"), "bare", m("bare close"), "ms");
    fila("close request to exit, large phone book", m("full close"), "bare", m("bare close"), "ms");
    fila("\"Listin\" clicked to shown, large", m("full listin"), "empty", m("empty listin"), "ms");
    std::printf("%-42s %8.1fMi (empty %.1fMi); while open %.1fMi (empty %.1fMi)\n",
                "memory kept after the window closed", m("full listin rss kept"),
                m("empty listin rss kept"), m("full listin rss open"), m("empty listin rss open"));
    if (!otra.empty()) {
        std::printf("the other build:\n");
        fila("start to window shown, no phone book", m("other empty start"), "bare",
             m("bare start"), "ms");
        fila("start to window shown, large phone book", m("other full start"), "bare",
             m("bare start"), "ms");
        fila("resident memory, large phone book", m("other full rss"), "bare", m("bare rss"), "Mi");
        fila("close request to exit, large phone book", m("other full close"), "bare",
             m("bare close"), "ms");
        fila("\"Listin\" clicked to shown, large", m("other full listin"), "empty",
             m("other empty listin"), "ms");
    }
    if (soloVentanas)
        return 0;
    fila("one load, fresh process", m("load"), "dd read", m("dd read"), "ms");
    fila("one save, fresh process", m("save"), "dd write", m("dd write"), "ms");
    return 0;
}
