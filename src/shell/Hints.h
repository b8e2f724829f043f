#pragma once

#include <QString>

class QWidget;

// Hints are stored as a bar followed by the long hint. The short part before the bar would
// be a tooltip; the program leaves it empty everywhere. The long hint shows in the main
// window's status bar while the pointer rests on the control.
namespace pulsara::hints
{

void setHint(QWidget *control, const QString &stored);
QString storedHint(const QWidget *control);
// The text after the bar, or the whole text when there is no bar.
QString longHint(const QString &stored);
// The long hint of the control, or of the nearest parent that has a hint.
QString longHintFor(const QWidget *control);

} // namespace pulsara::hints
