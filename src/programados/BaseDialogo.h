#pragma once

#include <QDialog>

#include <initializer_list>

class QPushButton;

namespace pulsara
{

// What the two windows of the scheduled messages share with every dialog of the program: a
// fixed size, the background colour (painted again whenever the window comes to the front),
// Esc pressing the button that cancels, Enter finding no default button, and the focus
// highlight of the entry fields, the date and time boxes among them.
class BaseDialogo : public QDialog
{
    Q_OBJECT
public:
    BaseDialogo(QWidget *padre, const char *nombre, const QString &titulo, QSize tamano,
                qint32 color);

protected:
    qint32 color() const { return m_color; }
    // The button Esc presses.
    void cancelarCon(QPushButton *boton) { m_cancelar = boton; }
    // The boxes that take the highlight colour while they have the focus.
    void resaltarAlEntrar(std::initializer_list<QWidget *> cajas);

    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    qint32 m_color;
    QPushButton *m_cancelar = nullptr;
};

} // namespace pulsara
