#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// The three kinds of message the program shows: its own message boxes with a caption and
// an icon, the plain notice, and the standard error box for an error no handler caught.
namespace pulsara::boxes
{

// The executable's file name without its extension: first letter as stored, the rest in
// lower case.
QString applicationTitle();
QString titleFromFileName(const QString &fileName);

// A message box of the program's own; returns the button pressed.
QMessageBox::StandardButton show(QWidget *parent, const QString &text, const QString &caption,
                                 QMessageBox::Icon icon,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The user has confirmed that he quits from this window: from now on no box of the window or
// of one of its children waits for him. What a box would say goes to standard error, after
// the application title, and a question takes its default answer (without one, the answer
// Esc would give).
void quitting(QWidget *window);

// A notice: the text, the application title as caption, no icon, one OK button.
void notice(QWidget *parent, const QString &text);

// The standard error box: the error's text (a full stop added to its first line when that
// line's last character sorts after "."; a second line, such as the file an I/O error
// concerns, follows as it is), the application title, the error icon, OK.
void standardError(QWidget *parent, const QString &errorText);
QString standardErrorText(const QString &errorText);

} // namespace pulsara::boxes
