#pragma once

#include <QProxyStyle>

// The application's style: the one Qt picked, except that the pictures of a toolbar's
// extension button are decoded only when that button is drawn. Every toolbar makes its
// extension button at once, although the program's toolbars never need it; decoding its
// picture there is the first image read of the program, which has Qt load every image
// plugin to ask whether it knows the data.
namespace pulsara
{

class Estilo : public QProxyStyle
{
public:
    // Over a new instance of the style of the given name.
    explicit Estilo(const QString &nombre);

    QIcon standardIcon(StandardPixmap cual, const QStyleOption *opcion,
                       const QWidget *widget) const override;

    // Puts it over the style the application has now, once.
    static void instalar();
};

} // namespace pulsara
