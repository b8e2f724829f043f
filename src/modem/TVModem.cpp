#include "modem/TVModem.h"

#include "platform/Error.h"
#include "platform/HandlerGuard.h"
#include "platform/MessageBoxes.h"
#include "platform/TextEdits.h"
#include "shell/Colores.h"
#include "shell/Controles.h"
#include "shell/FocusTracker.h"
#include "shell/FormPlacement.h"
#include "shell/Hints.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTimer>

namespace pulsara
{

namespace
{

constexpr int kAncho = 468;
constexpr int kAlto = 282;

} // namespace

const QStringList TVModem::kColumnas{QStringLiteral("Fabricante"), QStringLiteral("Modelo"),
                                     QStringLiteral("Operador"), QStringLiteral("Señal"),
                                     QStringLiteral("Estado")};
const QString TVModem::kBuscando = QStringLiteral("Buscando módems...");

TVModem::TVModem(const QString &carpeta, qint32 color, const ClienteModem &cliente,
                 QWidget *parent)
    : QDialog(parent), m_ruta(QDir(carpeta).filePath(archivo_modem::kFichero)),
      m_cliente(cliente)
{
    controles::dialogo(this, "VModem", QStringLiteral("Módem"));
    setFixedSize(kAncho, kAlto);
    colores::pintarFondo(this, color);
    crearControles();
    // A damaged file shows what could be read; "Aceptar" writes it sound again.
    m_ajustes = archivo_modem::leer(m_ruta).ajustes;
    Usar->setChecked(m_ajustes.usar);
    Prefijo->setText(m_ajustes.prefijo);
    controles::centrarEnPantalla(this, parent);
    FormPlacement1 = new FormPlacement(this, QStringLiteral("modem"));
    FormPlacement1->setObjectName(QStringLiteral("FormPlacement1"));
    // The bus is reached once the dialog shows, so it never waits unseen.
    QTimer::singleShot(0, this, guarded(this, &TVModem::ActualizarClick));
}

void TVModem::crearControles()
{
    Bevel1 = controles::bisel(this, QRect(8, 8, 452, 233));
    Label1 = controles::etiqueta(this, "Label1", QStringLiteral("Módems"), 16, 14);

    Modems = new QTableWidget(0, kColumnas.size(), this);
    Modems->setObjectName(QStringLiteral("Modems"));
    Modems->setHorizontalHeaderLabels(kColumnas);
    Modems->setGeometry(16, 32, 436, 112);
    Modems->setSelectionBehavior(QAbstractItemView::SelectRows);
    Modems->setSelectionMode(QAbstractItemView::SingleSelection);
    Modems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Modems->setTabKeyNavigation(false);
    Modems->verticalHeader()->hide();
    // The five columns fit the list; a long name is elided in its cell, not scrolled to.
    Modems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Modems->horizontalHeader()->setStretchLastSection(true);
    Modems->setColumnWidth(0, 96);
    Modems->setColumnWidth(1, 110);
    Modems->setColumnWidth(2, 90);
    Modems->setColumnWidth(3, 46);
    Modems->setAccessibleName(QStringLiteral("Módems"));
    hints::setHint(Modems, QStringLiteral("|Módems que ofrece el servicio de módems del sistema"));
    Label1->setBuddy(Modems);

    Aviso = new QLabel(this);
    Aviso->setObjectName(QStringLiteral("Aviso"));
    Aviso->setGeometry(16, 148, 340, 21);
    Aviso->setAccessibleDescription(QStringLiteral("Estado de la lista de módems"));

    Actualizar = controles::botonDialogo(this, "Actualizar", QStringLiteral("Actualizar"),
                                         QStyle::SP_BrowserReload, QRect(364, 148, 88, 25));
    hints::setHint(Actualizar, QStringLiteral("|Leer de nuevo la lista de módems"));

    Usar = new QCheckBox(
        QStringLiteral("Enviar los SMS por este módem en lugar de la pasarela del operador"),
        this);
    Usar->setObjectName(QStringLiteral("Usar"));
    controles::negrita(Usar);
    Usar->setGeometry(16, 180, 436, 21);
    hints::setHint(Usar, QStringLiteral("|Los mensajes de MoviStar, Airtel y AmenaPolis salen "
                                        "por el módem elegido"));

    Label2 = controles::etiqueta(this, "Label2", QStringLiteral("Prefijo internacional"), 16,
                                 212);
    Prefijo = new LineEdit(this);
    Prefijo->setObjectName(QStringLiteral("Prefijo"));
    Prefijo->setGeometry(180, 208, 73, 21);
    Prefijo->setTypingLimit(5);
    Prefijo->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\+?[0-9]{0,4}")), Prefijo));
    Prefijo->setAccessibleName(QStringLiteral("Prefijo internacional"));
    hints::setHint(Prefijo, QStringLiteral("|Prefijo que se pone delante del número de "
                                           "teléfono, por ejemplo +34"));
    Label2->setBuddy(Prefijo);

    auto boton = [this](const char *nombre, const QString &texto, QStyle::StandardPixmap icono,
                        int x) {
        return controles::botonDialogo(this, nombre, texto, icono, QRect(x, 249, 81, 25));
    };
    BitBtn1 = boton("BitBtn1", QStringLiteral("Aceptar"), QStyle::SP_DialogOkButton, 144);
    BitBtn2 = boton("BitBtn2", QStringLiteral("Cancelar"), QStyle::SP_DialogCancelButton, 240);

    setTabOrder(Modems, Actualizar);
    setTabOrder(Actualizar, Usar);
    setTabOrder(Usar, Prefijo);
    setTabOrder(Prefijo, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    Modems->setFocus();

    auto h = [this](void (TVModem::*metodo)()) { return guarded(this, metodo); };
    connect(Actualizar, &QPushButton::clicked, this, h(&TVModem::ActualizarClick));
    connect(BitBtn1, &QPushButton::clicked, this, h(&TVModem::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, h(&TVModem::BitBtn2Click));

    auto *foco = new FocusTracker(this);
    foco->watch(
        Prefijo, [this] { colores::color_entrada(Prefijo); },
        [this] { colores::color_salida(Prefijo); });
}

void TVModem::mostrar(const QList<Modem> &modems)
{
    m_modems = modems;
    Modems->setRowCount(0);
    Modems->setRowCount(int(modems.size()));
    int elegida = modems.isEmpty() ? -1 : 0;
    for (int fila = 0; fila < modems.size(); ++fila) {
        const Modem &m = modems[fila];
        const QStringList celdas{m.fabricante, m.modelo, m.operador,
                                 QStringLiteral("%1 %").arg(m.senal), textoEstado(m.estado)};
        for (int columna = 0; columna < celdas.size(); ++columna)
            Modems->setItem(fila, columna, new QTableWidgetItem(celdas[columna]));
        if (!m_ajustes.modem.isEmpty() && m.identificador == m_ajustes.modem)
            elegida = fila;
    }
    if (elegida >= 0)
        Modems->selectRow(elegida);
    // An empty list has nothing to show the focus on: it takes none, and hands it to
    // "Actualizar", the one thing left to do about it.
    const bool conFoco = focusWidget() == Modems;
    Modems->setFocusPolicy(modems.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    if (modems.isEmpty() && conFoco && Actualizar->isEnabled())
        Actualizar->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- handlers

void TVModem::ActualizarClick()
{
    Aviso->setText(kBuscando);
    Actualizar->setEnabled(false);
    const QPointer<TVModem> vivo(this);
    QList<Modem> modems;
    QString error;
    try {
        modems = m_cliente.modems();
    } catch (const ErrorModem &e) {
        error = e.text();
    }
    // The dialog may have closed while the list was read.
    if (!vivo)
        return;
    Actualizar->setEnabled(true);
    mostrar(modems);
    if (!error.isEmpty())
        Aviso->setText(error);
    else if (modems.isEmpty())
        Aviso->setText(ClienteModem::kSinModem);
    else
        Aviso->clear();
    emit listaLeida();
}

void TVModem::BitBtn1Click()
{
    archivo_modem::Ajustes ajustes;
    ajustes.usar = Usar->isChecked();
    ajustes.prefijo = Prefijo->text();
    if (!archivo_modem::prefijoValido(ajustes.prefijo)) {
        boxes::notice(this, QStringLiteral("El prefijo debe ser + y de 1 a 4 cifras, o nada"));
        Prefijo->setFocus();
        return;
    }
    // The modem chosen in the list; with none listed, the one the file named stays.
    const int fila = Modems->currentRow();
    ajustes.modem = fila >= 0 && fila < m_modems.size() ? m_modems[fila].identificador
                                                         : m_ajustes.modem;
    try {
        archivo_modem::grabar(m_ruta, ajustes);
    } catch (const Error &e) {
        boxes::notice(this, e.text());
        return;
    }
    m_ajustes = ajustes;
    accept();
}

void TVModem::BitBtn2Click()
{
    reject();
}

} // namespace pulsara
