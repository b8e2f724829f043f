#pragma once

#include "programados/ArchivoProgramados.h"
#include "programados/BaseDialogo.h"
#include "programados/Autoinicio.h"
#include "programados/TVEnviarMasTarde.h"

#include <QList>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace pulsara
{

class FormPlacement;

// The window "Mensajes programados": the scheduled messages of the data folder by time (the
// time, the recipient and the start of the text). "Cambiar hora..." and "Borrar" change
// "programados.txt" at once; "Enviar ahora" hands the message to whoever sends
// (enviarAhora), who takes it out of the file once it has gone. The check box "Iniciar
// Pulsara al entrar en el escritorio" writes or removes the desktop's autostart entry.
// A damaged file is shown as such and never written.
class TVProgramados : public BaseDialogo
{
    Q_OBJECT
public:
    TVProgramados(QWidget *padre, const QString &carpeta, qint32 color,
                  TVEnviarMasTarde::Reloj reloj, QString carpetaAutoinicio = autoinicio::carpeta());

    // Reads the file again, keeping the chosen message chosen while it is there.
    void actualizar();

    static const QString kTitulo;
    static const QString kVacia;
    static const QString kYaNoEsta;
    static const QStringList kColumnas;
    // How a message's text starts in the list.
    static QString comienzo(const QString &texto);

signals:
    // "Enviar ahora": send this message now. The list is read again afterwards.
    void enviarAhora(const programados::Entrada &entrada);
    // The file was changed here (a time moved, a message deleted).
    void cambiados();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void crearControles();
    // The message of the current row; nullptr when none.
    const programados::Entrada *elegida() const;
    void habilitar();
    void EnviarAhoraClick();
    void CambiarHoraClick();
    void BorrarClick();
    void AutoinicioClick();

    QString m_carpeta;
    QString m_ruta;
    TVEnviarMasTarde::Reloj m_reloj;
    QString m_carpetaAutoinicio;
    QList<programados::Entrada> m_entradas;
    bool m_danado = false;

    QLabel *Label1;
    QTreeWidget *Lista;
    QLabel *Aviso;
    QPushButton *EnviarAhora;
    QPushButton *CambiarHora;
    QPushButton *Borrar;
    QCheckBox *Autoinicio;
    QPushButton *Cerrar;
    FormPlacement *FormPlacement1;
};

} // namespace pulsara
