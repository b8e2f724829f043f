#pragma once

// What the benchmarks share: whole processes timed from the outside, and figures paired run
// by run with the reference measured in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pares
{

inline double ahora()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] inline void morir(const std::string &texto)
{
    std::fprintf(stderr, "bench: %s\n", texto.c_str());
    std::exit(1);
}

// A whole process, timed from fork to exit; its output in *salida when asked for.
inline double proceso(const std::string &exe, const std::vector<std::string> &args,
                      std::string *salida = nullptr)
{
    int tubo[2];
    if (pipe(tubo) != 0)
        morir("pipe");
    std::vector<char *> argv{const_cast<char *>(exe.c_str())};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const double t0 = ahora();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(tubo[1], 1);
        const int nulo = open("/dev/null", O_WRONLY);
        dup2(nulo, 2);
        close(tubo[0]);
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

inline double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Figures by name, one per run, in run order.
struct Cifras {
    std::map<std::string, std::vector<double>> valores;

    void poner(const std::string &clave, double v) { valores[clave].push_back(v); }

    // One line: the medians of the figure and of its reference, and the min, median and
    // max of the ratios of the two taken run by run.
    void fila(const char *que, const std::string &clave, const std::string &ref,
              const char *nombreRef, const char *unidad)
    {
        const std::vector<double> &a = valores[clave];
        const std::vector<double> &b = valores[ref];
        std::vector<double> r;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (b[i] > 0)
                r.push_back(a[i] / b[i]);
        if (r.empty()) {
            std::printf("%-44s (no figures)\n", que);
            return;
        }
        std::printf("%-44s %8.1f%-2s %8.1f%-2s %-14s %5.2f %5.2f %5.2f\n", que, mediana(a), unidad,
                    mediana(b), unidad, nombreRef, *std::min_element(r.begin(), r.end()),
                    mediana(r), *std::max_element(r.begin(), r.end()));
    }
};

inline void cabecera(int runs)
{
    std::printf("paired runs: %d; ratio = figure / reference, taken run by run\n", runs);
    std::printf("%-44s %10s %10s %-14s %5s %5s %5s\n", "what", "median", "ref median", "reference",
                "min", "med", "max");
}

} // namespace pares
