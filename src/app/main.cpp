/*
 * Lets the command line end the program before any window exists; otherwise creates the
 * application, prepares it, and shows the main window, or only the tray icon when asked.
 */
#include "core/LineaOrdenes.h"
#include "app/Programa.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    pulsara::ordenes::Peticion peticion;
    if (const std::optional<int> fin = pulsara::ordenes::atender(argc, argv, &peticion))
        return *fin;
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(PULSARA_ID));
    pulsara::Programa::prepararAplicacion();
    pulsara::Programa programa;
    programa.mostrar(peticion.enBandeja);
    return app.exec();
}
