#pragma once

#include "phonebook/Rejilla.h"

#include <QAbstractTableModel>
#include <QDialog>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;

namespace pulsara
{

class Listin;
class PrincipalListin;

// The phone book as the grid shows it: row n is entry n, its name and its operator, read
// from the list when a row is drawn. An empty phone book shows one blank row.
class ModeloListin : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ModeloListin(const Listin &listin, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void ponerTitulos(const QString &nombre, const QString &compania);
    // The list changed: every row is read again when it is drawn.
    void recargar();

private:
    const Listin &m_listin;
    // The rows the views know of.
    int m_filas = 1;
    QString m_titulos[2];
};

// The phone book window: the entries by name and operator, the commands to add, change
// and delete them, and picking an entry as the recipient of the message in hand.
// One object of it is kept hidden, made the first time it is asked for, and never shown:
// its Tag carries the entry dialog's mode, 0 to add an entry, n to change entry n.
class TVLista : public QDialog
{
    Q_OBJECT
public:
    explicit TVLista(PrincipalListin &principal, QWidget *parent = nullptr);

    int Tag = 0;

    // Refills the grid from the phone book and sets which commands are available.
    void actualizar();
    // Puts the current row's entry into the compose panel and closes the window.
    void seleccionar();
    // The grid's current row, counting the title row as 0: row n shows entry n.
    int filaActual() const;

    void FormActivate();
    void DBoton1Click();
    void DBoton2Click();
    void DBoton3Click();
    void DireccionesDblClick();
    void DireccionesKeyPress(QChar key);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Controls; tests find them by their object names.
    QToolBar *Barra2;
    Rejilla *Direcciones;
    ModeloListin *Modelo;
    QToolButton *DBoton1;
    QToolButton *DBoton2;
    QToolButton *DBoton3;
    QMenu *Menu;
    QAction *Anadir1;
    QAction *Editar1;
    QAction *Borrar1;

    void crearControles();
    // "Editar" and "Borrar" only with entries to act on.
    void ponerComandos();
    void enlazar();
    void abrirMenu(const QPoint &pos);
    // The hidden object that carries the entry dialog's mode.
    TVLista &vLista();

    PrincipalListin &m_principal;
};

} // namespace pulsara
