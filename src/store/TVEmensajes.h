#pragma once

#include "core/Mensaje.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QToolBar;
class QToolButton;

namespace pulsara
{

class FormPlacement;
class LineEdit;
class MemoEdit;
class PrincipalAlmacen;
namespace almacen
{
class Edicion;
}

// The stored-messages window: the stored messages one at a time, changing the text of one,
// deleting them. It reads the messages from the store as they are shown, keeps the changes,
// and writes them back, or deletes the store when nothing is left, whenever it closes.
class TVEmensajes : public QDialog
{
    Q_OBJECT
public:
    explicit TVEmensajes(PrincipalAlmacen &principal, QWidget *parent = nullptr);
    ~TVEmensajes() override;

    // The message shown, counted from 1; 0 once the last one was deleted.
    int posicion = 1;
    // The store was read: the window has something to show.
    bool cargado() const { return m_cargado; }

    void FormClose();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void aceptarClick();
    void actualizar();
    void posicionar(int n);
    void derClick();
    void izqClick();
    void contruir();
    void SpeedButton3Click();
    void MemoExit();
    void MemoEnter();
    void FormActivate();

    void done(int result) override;

protected:
    bool event(QEvent *event) override;

private:
    // Controls; tests find them by their object names.
    QToolBar *ToolBar1;
    QToolButton *SpeedButton1;
    QToolButton *SpeedButton2;
    QToolButton *SpeedButton3;
    LineEdit *direccion;
    MemoEdit *Memo;
    QLabel *etiqueta;
    QPushButton *izq;
    QPushButton *der;
    QPushButton *aceptar;
    FormPlacement *FormPlacement1;

    void crearControles();
    void enlazar();
    void FormCreate();

    PrincipalAlmacen &m_principal;
    // The store with the changes made since the window opened.
    std::unique_ptr<almacen::Edicion> m_almacen;
    bool m_cargado = false;
    bool m_cerrada = false;
};

} // namespace pulsara
