#pragma once

#include <QObject>

// The control that has the focus shows it, in every window of the program, however it got
// it: when a window opens, after a click, after a key. (Qt draws the focus of buttons, boxes
// and links only once Tab has been pressed in the window.)
namespace pulsara
{

class FocoVisible : public QObject
{
    Q_OBJECT
public:
    // Watches the whole application from the moment it is made.
    explicit FocoVisible(QObject *parent = nullptr);
    ~FocoVisible() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace pulsara
