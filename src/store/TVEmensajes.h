#pragma once

#include "core/Mensaje.h"

#include <QDialog>
#include <vector>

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

// The stored-messages window: the stored messages one at a time, changing the text of one,
// deleting them. It works on a copy of the store in memory and writes it back, or deletes
// the store when nothing is left, whenever it closes.
class TVEmensajes : public QDialog
{
    Q_OBJECT
public:
    explicit TVEmensajes(PrincipalAlmacen &principal, QWidget *parent = nullptr);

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

    // The message shown, counted from 1; 0 once the last one was deleted.
    int posicion = 1;
    // The store as loaded, with the changes made since.
    const std::vector<TMensaje> &mensajes() const { return m_lista; }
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
    void crearControles();
    void enlazar();
    void FormCreate();

    PrincipalAlmacen &m_principal;
    std::vector<TMensaje> m_lista;
    bool m_cargado = false;
    bool m_cerrada = false;
};

} // namespace pulsara
