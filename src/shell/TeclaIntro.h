#pragma once

#include <QObject>

// Enter on a push button that has the focus presses it, as Space does, in every window of
// the program. Enter anywhere else is left to the window: a dialog's default button still
// answers it from an edit box.
namespace pulsara
{

class TeclaIntro : public QObject
{
    Q_OBJECT
public:
    // Watches the whole application from the moment it is made.
    explicit TeclaIntro(QObject *parent = nullptr);
    ~TeclaIntro() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace pulsara
