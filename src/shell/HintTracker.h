#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// Follows the pointer over every window of the program and reports the long hint of the
// control under it. The report comes only when the text changes, an empty text included.
namespace pulsara
{

class HintTracker : public QObject
{
    Q_OBJECT
public:
    explicit HintTracker(QObject *parent = nullptr);
    ~HintTracker() override;
    const QString &hint() const { return m_hint; }
    // Looks again at what is under the pointer now.
    void update();

signals:
    void hintChanged(const QString &hint);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHint(const QString &hint);
    QString m_hint;
    // The menu open now, if any: its items carry no hint.
    QPointer<QWidget> m_menu;
};

} // namespace pulsara
