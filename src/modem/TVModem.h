#pragma once

#include "modem/ArchivoModem.h"
#include "modem/ClienteModem.h"
#include "servidorsms/ArchivoServidorSms.h"
#include "telefono/ClienteTelefono.h"

#include <QDialog>
#include <QList>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace pulsara
{

class Contrasenas;
class FormPlacement;
class LineEdit;

// The dialog "Vía de envío": the way the SMS for MoviStar, Airtel and AmenaPolis leave. The
// operators' gateways (the default); a mobile modem, from the modems ModemManager offers; the
// phone paired through KDE Connect, from the paired phones; an SMS gateway server (Kannel's
// sendsms interface), its address, user, password, sender and SMS centre. The international
// prefix serves every way but the gateways. "Aceptar" writes "modem.ini" in the given folder
// (and "servidorsms.ini" when the server is chosen; its password goes to memory and, when
// asked, to the keyring, never to a file); "Cancelar" and Esc write nothing. A list is read
// once its way is shown (the first time as the dialog opens), and again with its
// "Actualizar": nothing reaches a bus before.
class TVModem : public QDialog
{
    Q_OBJECT
public:
    TVModem(const QString &carpeta, qint32 color, const ClienteModem &cliente,
            const ClienteTelefono &telefonos, Contrasenas &contrasenas, QWidget *parent = nullptr);

    // What "Aceptar" wrote; what the files held before otherwise.
    const archivo_modem::Ajustes &ajustes() const { return m_ajustes; }
    const archivo_servidor_sms::Ajustes &servidorSms() const { return m_servidor; }

    // Handlers.
    void ActualizarClick();
    void ActualizarTelefonosClick();
    void BitBtn1Click();
    void BitBtn2Click();

    // The column titles of the lists.
    static const QStringList kColumnas;
    static const QStringList kColumnasTelefono;
    static const QString kBuscando;
    static const QString kBuscandoTelefonos;
    // The one line the dialog says of KDE Connect.
    static const QString kNotaTelefono;

signals:
    // A list has been read (the first time once its way shows, then at each "Actualizar").
    void listaLeida();

private:
    // Controls; tests find them by their object names.
    QLabel *Label3;
    QRadioButton *ViaPasarela;
    QRadioButton *ViaModem;
    QRadioButton *ViaTelefono;
    QRadioButton *ViaServidor;
    QButtonGroup *Vias;
    QStackedWidget *Paginas;
    QLabel *Pasarela;
    // The modem.
    QLabel *Label1;
    QTableWidget *Modems;
    QLabel *Aviso;
    QPushButton *Actualizar;
    // The paired phone.
    QLabel *Label4;
    QTableWidget *Telefonos;
    QLabel *AvisoTelefono;
    QPushButton *ActualizarTelefonos;
    QLabel *Nota;
    // The SMS gateway server.
    QLabel *Label5;
    LineEdit *Direccion;
    QLabel *Label6;
    LineEdit *Usuario;
    QLabel *Label7;
    LineEdit *Clave;
    QCheckBox *Recordar;
    QLabel *Label8;
    LineEdit *Remitente;
    QLabel *Label9;
    LineEdit *Smsc;
    // Every way.
    QLabel *Label2;
    LineEdit *Prefijo;
    QFrame *Bevel1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    FormPlacement *FormPlacement1;

    void crearControles();
    void crearPaginaModem(QWidget *pagina);
    void crearPaginaTelefono(QWidget *pagina);
    void crearPaginaServidor(QWidget *pagina);
    void elegirVia(archivo_modem::Via via);
    archivo_modem::Via via() const;
    // Reads the list of the way shown, when it was never read.
    void leerSiHaceFalta();
    void mostrar(const QList<Modem> &modems);
    void mostrarTelefonos(const QList<Telefono> &telefonos);

    QString m_carpeta;
    const ClienteModem &m_cliente;
    const ClienteTelefono &m_telefonos;
    Contrasenas &m_contrasenas;
    archivo_modem::Ajustes m_ajustes;
    archivo_servidor_sms::Ajustes m_servidor;
    QList<Modem> m_modems;
    QList<Telefono> m_listaTelefonos;
    bool m_modemsLeidos = false;
    bool m_telefonosLeidos = false;
};

} // namespace pulsara
