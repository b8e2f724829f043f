/*
 * Starts the Qt application, prepares it, shows the program and runs the event loop.
 */
#include "core/Programa.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    pulsara::Programa::prepararAplicacion();
    pulsara::Programa programa;
    programa.mostrar();
    return app.exec();
}
