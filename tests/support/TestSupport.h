#pragma once

#include "CoreTestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <functional>

namespace pulsara
{
class Programa;
}

namespace pulsara::test
{

// What a message box showed before the test answered it.
struct BoxSeen {
    bool seen = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Queues the answer to the next message box: when one becomes the active modal widget,
// records what it shows and presses the given button. Call before the action that opens
// the box; check the result after it returns.
void answerNextBox(QObject *context, BoxSeen &seen,
                   QMessageBox::StandardButton answer = QMessageBox::Ok);

// Answers every message box that appears while it lives, recording each.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok);
    QList<BoxSeen> seen;
    void setAnswer(QMessageBox::StandardButton answer) { m_answer = answer; }

private:
    void poll();
    QTimer m_timer;
    QMessageBox::StandardButton m_answer;
};

// Runs the action when the next modal dialog of the given class is showing.
void onNextModal(QObject *context, std::function<void(QWidget *)> action);

// Program-wide set-up for a test executable with windows: prepareCoreApplication's, and
// the program's fonts, style and translations.
void prepareApplication();

// Gets a program ready to send mail to a test server: the rotation stopped, the account of a sender
// "José Núñez" <jose@example.org> with the user "pulsara" on the given server. The test server's
// port comes through the program's construction.
void prepararCorreo(Programa &programa, const QString &servidor);

// A window's control by its object name, of the given class. A control that is not there
// ends the test run with its name: a window's controls are its own, and tests reach them
// only this way.
template <class T = QWidget> T *control(const QObject *ventana, const char *nombre)
{
    T *hallado = ventana ? ventana->findChild<T *>(QLatin1String(nombre)) : nullptr;
    if (!hallado)
        qFatal("no control %s of class %s", nombre, T::staticMetaObject.className());
    return hallado;
}

} // namespace pulsara::test
