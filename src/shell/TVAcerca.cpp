/*
 * Builds the about box and the three small label widgets it uses. The dialog puts each control at
 * a fixed pixel place and loads its picture through the JPEG decoder. It widens two texts that
 * overflow their places. Each time it is activated it repaints itself in the caller's colour, and
 * the first time it also queues one announcement of all its texts. Etiqueta3D and EnlaceCorreo
 * each install an accessibility factory when the first one is made, so screen readers see a static
 * label and a pressable link. A click, Enter or Space, or an assistive press on the contact line
 * each end in the activado signal, which the dialog routes to Label2Click.
 */
#include "shell/TVAcerca.h"

#include "platform/HandlerGuard.h"
#include "shell/Colores.h"
#include "shell/Controles.h"
#include "shell/Escritorio.h"
#include "shell/ImagenJpeg.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QUrl>

namespace pulsara
{

namespace
{

// Fonts of the box by pixel height, on the application's sans-serif.
QFont fuente(const QWidget *control, int pixeles, bool negrita)
{
    // The control's own font is the base, so its family carries over. A pixel size, unlike a point
    // size, does not follow the screen's dots per inch, so the text keeps to the fixed pixel
    // places of the box.
    QFont f = control->font();
    f.setPixelSize(pixeles);
    f.setBold(negrita);
    return f;
}

} // namespace

namespace
{

// Raised text as a screen reader sees it: a label, read by its text.
QAccessibleInterface *fabricaEtiqueta3D(const QString &clase, QObject *objeto)
{
    // Qt offers every object to each installed factory by class name. This one answers only for
    // Etiqueta3D and returns null for everything else, which leaves other objects to Qt's own
    // handling.
    if (clase == QLatin1String(Etiqueta3D::staticMetaObject.className()) && objeto)
        return new QAccessibleWidget(static_cast<QWidget *>(objeto), QAccessible::StaticText);
    return nullptr;
}

} // namespace

Etiqueta3D::Etiqueta3D(QWidget *parent, const QString &texto) : QWidget(parent), m_texto(texto)
{
    // The function-local static runs the installation once per process, on the first label made,
    // so later labels do not install the factory again.
    static const bool instalada = [] {
        QAccessible::installFactory(fabricaEtiqueta3D);
        return true;
    }();
    Q_UNUSED(instalada);
    // The text is only painted and is not held by a QLabel, so it is also given as the accessible
    // name.
    setAccessibleName(texto);
}

void Etiqueta3D::paintEvent(QPaintEvent *)
{
    QPainter pintor(this);
    pintor.setFont(font());
    // The text itself sits one pixel in, so the highlight has room above and to the left.
    const QRect caja = rect().adjusted(1, 1, -1, -1);
    const int banderas = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    // With the box starting at (1,1), the white highlight is drawn at (0,0) and the black shadow
    // at (2,2). The grey text goes last so it lies over both.
    pintor.setPen(Qt::white);
    pintor.drawText(caja.translated(-1, -1), banderas, m_texto);
    pintor.setPen(Qt::black);
    pintor.drawText(caja.translated(1, 1), banderas, m_texto);
    pintor.setPen(QColor(128, 128, 128));
    pintor.drawText(caja, banderas, m_texto);
}

// The normal colour is taken before any colouring, so leaving the label restores the palette's own
// text colour.
EtiquetaSensible::EtiquetaSensible(QWidget *parent, const QString &texto)
    : QLabel(texto, parent), m_normal(palette().color(QPalette::WindowText))
{
}

void EtiquetaSensible::colorear(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void EtiquetaSensible::enterEvent(QEnterEvent *event)
{
    // Once clicked, hovering changes nothing, so the red stays.
    if (!m_pulsada)
        colorear(Qt::blue);
    QLabel::enterEvent(event);
}

void EtiquetaSensible::leaveEvent(QEvent *event)
{
    if (!m_pulsada)
        colorear(m_normal);
    QLabel::leaveEvent(event);
}

void EtiquetaSensible::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts only when the left button comes up inside the label; dragging out before
    // letting go leaves it uncoloured. Nothing sets m_pulsada back to false.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_pulsada = true;
        colorear(Qt::red);
    }
    QLabel::mouseReleaseEvent(event);
}

namespace
{

// The contact line as a screen reader sees it: a link named by its text, pressed by its
// action.
class EnlaceAccesible : public QAccessibleWidget
{
public:
    explicit EnlaceAccesible(EnlaceCorreo *enlace) : QAccessibleWidget(enlace, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        // The name is the label's current text; every other text comes from the base class.
        if (t == QAccessible::Name)
            return static_cast<const EnlaceCorreo *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        // The press action is put first, ahead of the widget's own actions.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &accion) override
    {
        // An assistive press emits the same signal as a click or a key, so the dialog has a single
        // path to the mail link.
        if (accion == pressAction())
            emit static_cast<EnlaceCorreo *>(widget())->activado();
        else
            QAccessibleWidget::doAction(accion);
    }
};

QAccessibleInterface *fabricaEnlace(const QString &clase, QObject *objeto)
{
    if (clase == QLatin1String(EnlaceCorreo::staticMetaObject.className()) && objeto)
        return new EnlaceAccesible(static_cast<EnlaceCorreo *>(objeto));
    return nullptr;
}

} // namespace

EnlaceCorreo::EnlaceCorreo(QWidget *parent, const QString &texto) : QLabel(texto, parent)
{
    static const bool instalada = [] {
        QAccessible::installFactory(fabricaEnlace);
        return true;
    }();
    Q_UNUSED(instalada);
    // A plain QLabel takes no focus. StrongFocus lets Tab and a click reach it, which
    // keyPressEvent and the focus frame need.
    setFocusPolicy(Qt::StrongFocus);
}

void EnlaceCorreo::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Only a bare key, or keypad Enter, activates the link. Returning without passing the
        // event on keeps the key from going on to the dialog. Any modified key falls through to
        // QLabel.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            emit activado();
            return;
        }
        break;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

void EnlaceCorreo::mouseReleaseEvent(QMouseEvent *event)
{
    // Same rule as the sensitive label: a release outside the link is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activado();
    QLabel::mouseReleaseEvent(event);
}

void EnlaceCorreo::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    // The label is painted first and the focus frame is drawn over it, only while the link has the
    // focus, so reaching it with Tab can be seen.
    if (!hasFocus())
        return;
    QPainter pintor(this);
    QStyleOptionFocusRect opcion;
    opcion.initFrom(this);
    // Giving the window colour lets styles that choose the frame's colour against its background
    // draw one that stands out.
    opcion.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opcion, &pintor, this);
}

TVAcerca::TVAcerca(QWidget &padre, qint32 color, const QString &imagen)
    : QDialog(&padre), m_padre(padre), m_color(color)
{
    controles::dialogo(this, "VAcerca", QStringLiteral("Acerca de..."));
    // Closing deletes the box, so a caller must not keep its pointer after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    // Every control sits at absolute coordinates measured for 373 by 154, so the box may not be
    // resized.
    setFixedSize(kAncho, kAlto);
    // The starting colour is painted before the box is first shown; FormActivate later repaints it
    // in m_color.
    colores::pintarFondo(this, colores::kFondoInicial);
    crearControles(imagen);
    controles::centrarEnPantalla(this, &m_padre);
}

void TVAcerca::crearControles(const QString &imagen)
{
    // Later children are stacked above earlier ones, so creation follows the fields' back-to-front
    // order. The inner box at (16,16) lies 8 pixels inside the outer panel at (8,8) on every side:
    // 8+353=361 against 16+337=353.
    Bevel2 = new controles::Marco(this);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setFrameShape(QFrame::Box);
    Bevel2->setFrameShadow(QFrame::Sunken);
    Bevel2->setGeometry(16, 16, 337, 121);

    Bevel1 = new controles::Marco(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Panel);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setLineWidth(1);
    Bevel1->setGeometry(8, 8, 353, 137);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(24, 24, 73, 105);
    // The picture is not scaled: anything beyond 73 by 105 is cut off at the right and bottom.
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setAccessibleName(QStringLiteral("Imagen de Pulsara"));
    // A picture that cannot be decoded leaves its place empty.
    const QImage dibujo = jpeg::cargar(imagen);
    if (!dibujo.isNull())
        Image1->setPixmap(QPixmap::fromImage(dibujo));

    Label3D1 = new Etiqueta3D(this, QStringLiteral("Pulsara"));
    Label3D1->setObjectName(QStringLiteral("Label3D1"));
    Label3D1->setFont(fuente(this, 16, false));
    Label3D1->setGeometry(112, 24, 232, 22);

    MMLabel1 = new EtiquetaSensible(this, kAutor);
    MMLabel1->setObjectName(QStringLiteral("MMLabel1"));
    MMLabel1->setFont(fuente(this, 13, true));
    MMLabel1->setGeometry(152, 80, 193, 16);

    Label1 = new QLabel(QStringLiteral("Realizado por:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(fuente(this, 13, true));
    Label1->setGeometry(112, 56, 103, 16);

    auto *enlace =
        new EnlaceCorreo(this, QStringLiteral("Correo Electronico : ") + kCorreoContacto);
    Label2 = enlace;
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(fuente(this, 11, true));
    Label2->setGeometry(112, 104, 221, 13);
    connect(enlace, &EnlaceCorreo::activado, this,
            [this] { runHandler(this, [this] { Label2Click(); }); });

    Label3D2 = new Etiqueta3D(this, QStringLiteral("Version : 4.5"));
    Label3D2->setObjectName(QStringLiteral("Label3D2"));
    Label3D2->setFont(fuente(this, 11, false));
    Label3D2->setGeometry(280, 56, 61, 15);

    // These three are aligned top-left to match the raised texts, which paint from the top-left
    // themselves.
    for (QLabel *etiqueta : {static_cast<QLabel *>(MMLabel1), Label1, Label2})
        etiqueta->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The places were measured for a narrower font: a text that does not fit its place
    // takes the room it needs to the right, inside the inner frame.
    ensanchar(Label2, Label2->text(), 0);
    // The raised text needs 2 more pixels because its shadow starts two pixels right of the
    // highlight.
    ensanchar(Label3D2, Label3D2->text(), 2);
}

void TVAcerca::ensanchar(QWidget *control, const QString &texto, int margen)
{
    // The width only grows and the height is kept. For example, a version text measuring 66 pixels
    // makes its place 68 wide instead of 61.
    const int ancho = control->fontMetrics().horizontalAdvance(texto) + margen;
    if (ancho > control->width())
        control->resize(ancho, control->height());
}

bool TVAcerca::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate) {
        // FormActivate runs on every activation, not only the first.
        runHandler(this, [this] { FormActivate(); });
        // Once open, with its focus on the link, the box's texts are said in one go: a
        // screen reader reads only the longer ones of a dialog on its own.
        if (!m_dicha) {
            // The flag is set before queuing, so a second activation before the timer fires queues
            // nothing more.
            m_dicha = true;
            // A zero timer waits until control returns to the event loop, after the activation
            // itself has been handled.
            QTimer::singleShot(0, this, [this] { controles::anunciar(this, textos()); });
        }
    }
    return QDialog::event(e);
}

QString TVAcerca::textos() const
{
    // Label1 and MMLabel1 are joined by a space, so the author is read as one sentence after
    // "Realizado por:".
    return QStringList{Label3D1->text(), Label3D2->text(),
                       Label1->text() + QLatin1Char(' ') + MMLabel1->text(), Label2->text()}
        .join(QStringLiteral(". "));
}

void TVAcerca::FormActivate()
{
    colores::pintarFondo(this, m_color);
}

void TVAcerca::Label2Click()
{
    abrir_fichero(QUrl(QStringLiteral("mailto:") + kCorreoContacto));
}

} // namespace pulsara
