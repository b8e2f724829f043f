#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Keeps a window's place between runs in "posicion-sms.ini", in the user's configuration
// folder, under the window's own section. The place is restored when the window is shown
// and saved when it closes.
namespace pulsara
{

class FormPlacement : public QObject
{
    Q_OBJECT
public:
    FormPlacement(QWidget *window, const QString &section);

    static QString fileName();
    void restore();
    void save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QString m_section;
    bool m_restored = false;
};

} // namespace pulsara
