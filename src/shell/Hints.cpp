/*
 * Stores each hint as a dynamic property on its widget. The long part is read from the nearest
 * widget up the parent chain with a non-empty hint: "a|b" gives "b", and a text with no bar comes
 * back whole.
 */
#include "shell/Hints.h"

#include <QVariant>
#include <QWidget>

namespace pulsara::hints
{

namespace
{
constexpr char kProperty[] = "pulsaraHint";
}

void setHint(QWidget *control, const QString &stored)
{
    control->setProperty(kProperty, stored);
}

QString storedHint(const QWidget *control)
{
    return control->property(kProperty).toString();
}

QString longHint(const QString &stored)
{
    const qsizetype bar = stored.indexOf(QLatin1Char('|'));
    return bar < 0 ? stored : stored.mid(bar + 1);
}

QString longHintFor(const QWidget *control)
{
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        const QString stored = storedHint(w);
        if (!stored.isEmpty())
            return longHint(stored);
    }
    return QString();
}

} // namespace pulsara::hints
