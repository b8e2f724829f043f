#pragma once

#include "modem/ArchivoModem.h"
#include "modem/ClienteModem.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;

namespace pulsara
{

class FormPlacement;
class LineEdit;

// The dialog "Módem": the modems ModemManager offers, whether the SMS leave through the one
// chosen instead of the operators' gateways, and the international prefix put before the
// number. "Aceptar" writes "modem.ini" in the given folder; "Cancelar" and Esc write nothing.
// The list is read once the dialog shows, and again with "Actualizar".
class TVModem : public QDialog
{
    Q_OBJECT
public:
    TVModem(const QString &carpeta, qint32 color, const ClienteModem &cliente,
            QWidget *parent = nullptr);

    // What "Aceptar" wrote; what the file held before otherwise.
    const archivo_modem::Ajustes &ajustes() const { return m_ajustes; }

    // Handlers.
    void ActualizarClick();
    void BitBtn1Click();
    void BitBtn2Click();

    // The column titles of the list.
    static const QStringList kColumnas;
    static const QString kBuscando;

signals:
    // The list has been read (the first time once the dialog shows, then at each
    // "Actualizar").
    void listaLeida();

private:
    // Controls; tests find them by their object names.
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Aviso;
    QTableWidget *Modems;
    QPushButton *Actualizar;
    QCheckBox *Usar;
    LineEdit *Prefijo;
    QFrame *Bevel1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    FormPlacement *FormPlacement1;

    void crearControles();
    void mostrar(const QList<Modem> &modems);

    QString m_ruta;
    const ClienteModem &m_cliente;
    archivo_modem::Ajustes m_ajustes;
    QList<Modem> m_modems;
};

} // namespace pulsara
