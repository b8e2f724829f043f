#pragma once

#include "security/ServidorIni.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pulsara
{

class FormPlacement;
class LineEdit;
class Contrasenas;
struct Estado;

// The dialog "Conexión segura": port, security, login and password of the mail server.
// "Aceptar" writes "servidor.ini"; the password goes to memory, and to the desktop's keyring
// when "Recordar contraseña" is ticked, never to a file. The dialog releases itself when it
// closes.
class TVSeguridad : public QDialog
{
    Q_OBJECT
public:
    // Over the main window: the path of "servidor.ini", the colour, the state the program
    // shares (server and user ID) and the passwords of the run.
    TVSeguridad(QWidget &padre, QString ruta, qint32 color, const Estado &estado,
                Contrasenas &contrasenas);

    // Handlers.
    void FormActivate();
    void SeguridadChange();
    void PuertoChange();
    void AutenticacionClick();
    void BitBtn1Click();
    void BitBtn2Click();

    // The texts of the security box, in the order of servidor_ini::Seguridad.
    static const QStringList kSeguridades;

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    // Controls; tests find them by their object names.
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QComboBox *Seguridad;
    LineEdit *Puerto;
    QCheckBox *Autenticacion;
    LineEdit *Login;
    QLineEdit *Clave;
    QCheckBox *Recordar;
    QFrame *Bevel1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    FormPlacement *FormPlacement1;

    void crearControles();
    void enlazar();
    void centrar();
    void mostrar(const servidor_ini::Ajustes &ajustes);

    QWidget &m_padre;
    QString m_ruta;
    qint32 m_color;
    const Estado &m_estado;
    Contrasenas &m_contrasenas;
    servidor_ini::Ajustes m_leidos;
    // The user typed a port: choosing a security no longer fills the usual one.
    bool m_puertoEscrito = false;
};

} // namespace pulsara
