#include "store/TVEmensajes.h"

#include "core/Operadores.h"
#include "store/PrincipalAlmacen.h"
#include "platform/HandlerGuard.h"
#include "platform/IoError.h"
#include "platform/TextEdits.h"
#include "shell/Colores.h"
#include "shell/Controles.h"
#include "shell/FocusTracker.h"
#include "shell/FormPlacement.h"
#include "shell/Hints.h"
#include "shell/Imagenes.h"
#include "store/Almacen.h"
#include "store/Lote.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace pulsara
{

namespace
{

constexpr int kAnchoCliente = 383;
constexpr int kAltoCliente = 182;
// 10 points at the size the program lays its 8-point text out in.
constexpr int kPixelesEtiqueta = 13;

// The position label: a count too long for its place at its own size is drawn smaller,
// down to what fits, so "Mensaje 999999 de 999999" still shows whole where it stands.
class EtiquetaPosicion : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QFont fuente = font();
        while (fuente.pixelSize() > 6 &&
               QFontMetrics(fuente).horizontalAdvance(text()) > contentsRect().width())
            fuente.setPixelSize(fuente.pixelSize() - 1);
        if (fuente.pixelSize() == font().pixelSize()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter pintor(this);
        pintor.setFont(fuente);
        pintor.setPen(palette().color(QPalette::WindowText));
        pintor.drawText(contentsRect(), int(alignment()), text());
    }
};

// The commands of the toolbar, which takes no focus, by key.
const QKeySequence kTeclaAnadir(Qt::ALT | Qt::Key_A);
const QKeySequence kTeclaEditar(Qt::ALT | Qt::Key_E);
const QKeySequence kTeclaBorrar(Qt::ALT | Qt::Key_B);

} // namespace

TVEmensajes::TVEmensajes(PrincipalAlmacen &principal, QWidget *parent)
    : QDialog(parent), m_principal(principal)
{
    controles::dialogo(this, "VEmensajes", QStringLiteral("Mensajes Almacenados"));
    setAccessibleDescription(
        QStringLiteral("Alt+A añade, Alt+E edita y Alt+B borra el mensaje. Esc cierra la "
                       "ventana; un cambio que no se ha confirmado con Aceptar se pierde."));
    setFixedSize(kAnchoCliente, kAltoCliente);
    colores::pintarFondo(this, colores::kFondoInicial);
    crearControles();
    enlazar();

    // Centred on the screen, unless the place kept from an earlier run says otherwise.
    controles::centrarEnPantalla(this, parent);
    FormPlacement1 = new FormPlacement(this, QStringLiteral("mensajes-almacenados"));

    runHandler(this, [this] { FormCreate(); });
}

TVEmensajes::~TVEmensajes() = default;

void TVEmensajes::crearControles()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setGeometry(0, 0, kAnchoCliente, 29);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    auto boton = [this](const char *nombre, const QString &texto, const QString &pista, int indice,
                        int x, int ancho) {
        return controles::botonBarra(ToolBar1, nombre, texto, pista, imagenes::imagen(indice), x,
                                     ancho);
    };
    SpeedButton1 = boton("SpeedButton1", QStringLiteral("Añadir"),
                         QStringLiteral("|Añadir mensaje"), 5, 0, 129);
    SpeedButton2 = boton("SpeedButton2", QStringLiteral("Editar"),
                         QStringLiteral("|Editar Mensaje"), 6, 129, 128);
    SpeedButton3 = boton("SpeedButton3", QStringLiteral("Borrar"),
                         QStringLiteral("|Borrar Mensaje"), 7, 257, 125);
    for (auto [b, tecla] :
         {std::pair{SpeedButton1, kTeclaAnadir}, std::pair{SpeedButton2, kTeclaEditar},
          std::pair{SpeedButton3, kTeclaBorrar}}) {
        b->setShortcut(tecla);
        b->setToolTip(hints::longHint(hints::storedHint(b)) + QStringLiteral(" (") +
                      tecla.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }

    direccion = new controles::CampoLectura(this);
    direccion->setObjectName(QStringLiteral("direccion"));
    direccion->setGeometry(8, 40, 161, 21);
    direccion->setAccessibleName(QStringLiteral("Destinatario"));

    auto flecha = [this](const char *nombre, const QString &glifo, const QString &pista, int x) {
        auto *b = new QPushButton(imagenes::glifo(glifo), QString(), this);
        b->setObjectName(QLatin1String(nombre));
        b->setGeometry(x, 40, 33, 25);
        b->setAutoDefault(false);
        hints::setHint(b, pista);
        b->setAccessibleName(hints::longHint(pista));
        return b;
    };
    izq = flecha("izq", QStringLiteral("anterior"), QStringLiteral("|Mensaje Anterior"), 176);
    der = flecha("der", QStringLiteral("siguiente"), QStringLiteral("|Mensaje Siguiente"), 208);

    etiqueta = new EtiquetaPosicion(QStringLiteral("Mensaje X de X"), this);
    etiqueta->setObjectName(QStringLiteral("etiqueta"));
    etiqueta->setGeometry(248, 40, 129, 17);
    etiqueta->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    etiqueta->setTextFormat(Qt::PlainText);
    QFont fuente = etiqueta->font();
    fuente.setPixelSize(kPixelesEtiqueta);
    fuente.setBold(true);
    etiqueta->setFont(fuente);
    QPalette rojo = etiqueta->palette();
    rojo.setColor(QPalette::WindowText, Qt::red);
    etiqueta->setPalette(rojo);

    Memo = new MemoEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setGeometry(8, 72, 361, 97);
    Memo->setReadOnly(true);
    Memo->setAccessibleName(QStringLiteral("Mensaje"));

    aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("aceptar"));
    controles::negrita(aceptar);
    aceptar->setGeometry(176, 136, 65, 25);
    aceptar->setAutoDefault(false);

    setTabOrder(direccion, Memo);
    setTabOrder(Memo, izq);
    setTabOrder(izq, der);
    setTabOrder(der, aceptar);
    direccion->setFocus();
}

void TVEmensajes::enlazar()
{
    // Every handler runs through the guard, which shows what it does not catch.
    auto h = [this](void (TVEmensajes::*metodo)()) { return guarded(this, metodo); };
    connect(SpeedButton1, &QToolButton::clicked, this, h(&TVEmensajes::SpeedButton1Click));
    connect(SpeedButton2, &QToolButton::clicked, this, h(&TVEmensajes::SpeedButton2Click));
    connect(SpeedButton3, &QToolButton::clicked, this, h(&TVEmensajes::SpeedButton3Click));
    connect(izq, &QPushButton::clicked, this, h(&TVEmensajes::izqClick));
    connect(der, &QPushButton::clicked, this, h(&TVEmensajes::derClick));
    connect(aceptar, &QPushButton::clicked, this, h(&TVEmensajes::aceptarClick));

    auto *foco = new FocusTracker(this);
    foco->watch(Memo, h(&TVEmensajes::MemoEnter), h(&TVEmensajes::MemoExit));
}

void TVEmensajes::FormCreate()
{
    Memo->setMaxLength(
        operadores::limite(operadores::Clase::Correo, m_principal.correoRemitente()));
    posicion = 1;
    // Only the messages shown are read. A trailing piece of a record is no message: the
    // whole records before it are the store, and the write-back at the close makes the file
    // whole again. A failing open leaves the window unused and the store as it was.
    lote::recuperar(m_principal.rutaDe(almacen::kFichero), m_principal.rutaDe(almacen::kTemporal));
    m_almacen = std::make_unique<almacen::Edicion>(m_principal.rutaDe(almacen::kFichero));
    // The window counts what it holds, so every position it shows has a message.
    m_principal.ponerAlmacenados(qint32(m_almacen->cuenta()));
    m_cargado = m_almacen->cuenta() > 0;
    aceptar->hide();
    aceptar->move(176, 40);
    posicionar(posicion);
    actualizar();
    if (m_almacen->trozoFinal())
        throw IoError(IoError::ReadBeyondEnd);
}

void TVEmensajes::FormActivate()
{
    colores::pintarFondo(this, m_principal.color());
    // The address selected on entry still shows from its start.
    if (direccion->hasSelectedText() && direccion->selectedText() == direccion->text())
        direccion->setSelection(int(direccion->text().size()), -int(direccion->text().size()));
}

void TVEmensajes::posicionar(int n)
{
    const int numero = n <= 1 ? 1 : n;
    if (!m_almacen || numero > m_almacen->cuenta())
        return;
    const TMensaje m = m_almacen->mensaje(numero);
    direccion->setText(m.destinatario);
    // A long address shows from its start.
    direccion->setCursorPosition(0);
    Memo->clear();
    Memo->setPlainText(m.mensaje);
}

void TVEmensajes::actualizar()
{
    const qint32 almacenados = m_principal.cuentaAlmacenados();
    const bool anterior = posicion != 1;
    const bool siguiente = posicion != almacenados;
    // An arrow that goes off while it has the focus hands it to the other arrow, or to the
    // message text when neither leads anywhere, before it goes off: the focus stays where
    // the user works and never passes through another control.
    QWidget *destino = nullptr;
    if (izq->hasFocus() && !anterior)
        destino = siguiente ? der : static_cast<QWidget *>(Memo);
    else if (der->hasFocus() && !siguiente)
        destino = anterior ? izq : static_cast<QWidget *>(Memo);
    if (destino) {
        destino->setEnabled(true);
        destino->setFocus(Qt::OtherFocusReason);
    }
    izq->setEnabled(anterior);
    der->setEnabled(siguiente);
    etiqueta->setText(QStringLiteral("Mensaje %1 de %2").arg(posicion).arg(almacenados));
}

void TVEmensajes::contruir()
{
    if (!m_almacen || posicion < 1 || posicion > m_almacen->cuenta())
        return;
    const QStringList lineas = Memo->lines();
    if (lineas.isEmpty())
        return;
    m_almacen->cambiarTexto(posicion, operadores::unirLineas(lineas));
}

void TVEmensajes::izqClick()
{
    --posicion;
    posicionar(posicion);
    actualizar();
    controles::anunciar(this, etiqueta->text());
}

void TVEmensajes::derClick()
{
    ++posicion;
    posicionar(posicion);
    actualizar();
    controles::anunciar(this, etiqueta->text());
}

void TVEmensajes::SpeedButton2Click()
{
    // The text is where the edit goes on.
    Memo->setFocus(Qt::OtherFocusReason);
    aceptar->show();
    izq->hide();
    der->hide();
    Memo->setReadOnly(false);
}

void TVEmensajes::aceptarClick()
{
    // "Editar" takes the focus before "Aceptar" goes, so the next edit is a key away.
    if (aceptar->hasFocus() || Memo->hasFocus())
        SpeedButton2->setFocus(Qt::OtherFocusReason);
    Memo->setReadOnly(true);
    aceptar->hide();
    izq->show();
    der->show();
    contruir();
    posicionar(posicion);
    actualizar();
}

void TVEmensajes::SpeedButton3Click()
{
    if (!m_almacen || posicion < 1 || posicion > m_almacen->cuenta())
        return;
    m_almacen->borrar(posicion);
    m_principal.ponerAlmacenados(m_principal.cuentaAlmacenados() - 1);
    if (m_principal.cuentaAlmacenados() < posicion)
        --posicion;
    if (m_almacen->cuenta() == 0) {
        m_principal.apagarEnvioAlmacenado();
        close();
    }
    posicionar(posicion);
    actualizar();
    if (isVisible())
        controles::anunciar(this, etiqueta->text());
}

void TVEmensajes::SpeedButton1Click()
{
    close();
}

void TVEmensajes::MemoEnter()
{
    colores::color_entrada(Memo);
}

void TVEmensajes::MemoExit()
{
    colores::color_salida(Memo);
}

void TVEmensajes::FormClose()
{
    if (m_cerrada || !m_cargado)
        return;
    m_cerrada = true;
    const QString ruta = m_principal.rutaDe(almacen::kFichero);
    try {
        // An edit not confirmed with "Aceptar" was never kept, and so is lost.
        m_almacen->escribir();
        m_principal.ponerAlmacenados(qint32(m_almacen->cuenta()));
        m_almacen.reset();
    } catch (...) {
        m_almacen.reset();
        // The store was left as it was: the count and the commands follow it again.
        try {
            const std::optional<int> cuenta = almacen::contar(ruta);
            m_principal.ponerAlmacenados(cuenta.value_or(0));
            if (cuenta)
                m_principal.ponerEnvioAlmacenado(true);
        } catch (...) {
        }
        throw;
    }
}

void TVEmensajes::done(int result)
{
    // Every way of closing comes here: "Añadir", the close box, Escape, the deletion of
    // the last message.
    runHandler(this, [this] { FormClose(); });
    QDialog::done(result);
}

bool TVEmensajes::event(QEvent *event)
{
    const bool resultado = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate)
        runHandler(this, [this] { FormActivate(); });
    return resultado;
}

} // namespace pulsara
