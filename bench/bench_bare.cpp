// The reference for the whole-process figures of bench_start: a bare Qt main window with one
// line edit, built with the same compiler, flags and Qt as the program.
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow ventana;
    ventana.setWindowTitle(QStringLiteral("bench_bare"));
    ventana.setCentralWidget(new QLineEdit(&ventana));
    ventana.show();
    return app.exec();
}
