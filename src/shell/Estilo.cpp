#include "shell/Estilo.h"

#include "shell/Imagenes.h"

#include <QApplication>
#include <QPointer>
#include <QStyleOption>

namespace pulsara
{

Estilo::Estilo(const QString &nombre) : QProxyStyle(nombre) {}

QIcon Estilo::standardIcon(StandardPixmap cual, const QStyleOption *opcion,
                           const QWidget *widget) const
{
    if (cual != SP_ToolBarHorizontalExtensionButton && cual != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(cual, opcion, widget);
    // Only the direction of the option decides these pictures; the option and the widget
    // may be gone when the picture is first needed.
    QStyleOption sola;
    sola.direction = opcion ? opcion->direction : QGuiApplication::layoutDirection();
    return imagenes::diferido([base = QPointer<QStyle>(baseStyle()), cual, sola] {
        return base ? base->standardIcon(cual, &sola, nullptr) : QIcon();
    });
}

void Estilo::instalar()
{
    if (dynamic_cast<const Estilo *>(QApplication::style()))
        return;
    QApplication::setStyle(new Estilo(QApplication::style()->name()));
}

} // namespace pulsara
