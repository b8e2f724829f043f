// The reference for the whole-process figures of bench_start: a bare Qt window with one
// line edit, built with the same compiler, flags and Qt as the program.
#include <QApplication>
#include <QLineEdit>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("bench_bare"));
    edit.show();
    return app.exec();
}
