#pragma once

#include "core/Estado.h"
#include "envio/AvisosEnvio.h"
#include "envio/EnvioLote.h"
#include "envio/EnvioMensaje.h"
#include "envio/FabricaRutas.h"
#include "modem/ArchivoModem.h"
#include "modem/ClienteModem.h"
#include "phonebook/PrincipalListin.h"
#include "platform/SmtpClient.h"
#include "programados/Planificador.h"
#include "store/PrincipalAlmacen.h"

#include <QMainWindow>
#include <QPointer>
#include <QUrl>
#include <exception>
#include <functional>
#include <future>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace pulsara
{

class Contrasenas;
class FocusTracker;
class HintTracker;
class LineEdit;
class MemoEdit;
class TrayIcon;
class TVProgramados;
class Listin;
class TVLista;
class TVModulos;
namespace controles
{
class Panel;
}

// The main window: the toolbar, the compose panel, the status bar and the menus. It owns
// the state the program shares and every command. Its controls are its own: the other
// windows ask it through the small interfaces it implements, and tests find the controls by
// their object names.
class TVPrincipal : public QMainWindow,
                    public PrincipalListin,
                    public PrincipalAlmacen,
                    private AvisosEnvio,
                    private ClavesCorreo
{
    Q_OBJECT
public:
    // Builds the window and runs its creation steps. The data files are looked for in
    // the given folder; the program passes its current folder. Messages go where the
    // options say; their defaults are the program's own.
    // The password of the mail login is kept by the given keyring.
    explicit TVPrincipal(Contrasenas &contrasenas, const QString &carpeta = QStringLiteral("."),
                         OpcionesEnvio envio = OpcionesEnvio());
    ~TVPrincipal() override;

    // The data module, made after the main window, and the hidden phone book window, made
    // by the given function the first time it is asked for.
    void setModulos(TVModulos *modulos);
    void setListaOculta(std::function<TVLista *()> hacer);
    TVModulos *modulos() const { return m_modulos; }
    TVLista *listaOculta() const override { return m_listaOculta ? m_listaOculta() : nullptr; }

    QString rutaDe(const QString &fichero) const override;

    // Fields.
    quint8 de_listin = 0;
    QString nombre_destinatario;
    qint32 almacenados = 0;
    bool aviso_visto = false;

    Estado &estado() { return m_estado; }

    // What the stored-messages window asks.
    QString correoRemitente() const override { return m_estado.correo_remitente; }
    qint32 cuentaAlmacenados() const override { return almacenados; }
    void ponerAlmacenados(qint32 cuenta) override { almacenados = cuenta; }
    void apagarEnvioAlmacenado() override;

signals:
    // A status bar panel took a new text.
    void panelEscrito(int index, const QString &text);

public:
    // Status bar panels: 0 on the left, 1 on the right. While a send runs, each text is
    // also said to a screen reader.
    void setPanel(int index, const QString &text);
    QString panel(int index) const;
    // The status bar is still there (it goes before the window while the program ends).
    bool conBarraDeEstado() const { return !StatusBar.isNull(); }
    // Shows the tray icon.
    void mostrarIcono();

    // The window's background colour, as the settings file keeps it.
    qint32 color() const override { return m_color; }
    void setColor(qint32 valor);

    // Operator rules on the compose panel.
    bool contruir();
    void contador();
    void Edit1KeyPress(QChar &key);

    // Compose panel.
    void ComboChange();
    void ComboEnter();
    void ComboExit();
    void ComboClick();
    void ComboKeyPress(QChar &key);
    void Edit1Enter();
    void Edit1Exit();
    void Memo1Enter();
    void Memo1Change();
    void Memo1KeyDown();
    void Memo1Exit();
    void BorrarClick();
    // Sets the operator box's text the way a program does: no change handler runs.
    void ponerCompania(const QString &texto);

    // Frame.
    void StatusBarHint(const QString &hint);
    void ColorFondo1Click();
    void iconoDblClick();
    void AppEvents1Minimize();
    void SalirClick();

    // Help: the readme and the about box.
    void Leame1Click();
    void Boton5Click();

    // Start-up and shutdown.
    void FormCloseQuery(bool &canClose);

    // Settings: "sms.ini", the enabling rule and the settings dialog.
    void lee_sms();
    void conf();
    void Boton1Click();

    // The secure connection: "servidor.ini", its dialog and the password.
    void Seguridad1Click();

    // The way the SMS leave: "modem.ini", "servidorsms.ini" and the dialog "Vía de envío...".
    void lee_modem();
    void ModemClick();

    // Phone book: "nombres.txt" and the phone book window.
    Listin &listin() override { return *m_listin; }
    void ponerEnComposicion(const TEntrada &entrada) override;
    void poner_lista();
    void salvar_lista();
    void listaClick();

    // Stored messages: storing, sending the store in one batch, the stored-messages window.
    void AlmacenarClick();
    void Boton3Click();
    void MEdicionClick();
    // Sets the three commands that send the store.
    void ponerEnvioAlmacenado(bool activo) override;

    // Sending one message; the steps are the window-free EnvioMensaje's, over the route
    // the factory makes for the operator.
    void Boton2Click();
    // Scheduled messages: "Enviar más tarde...", the window "Mensajes programados", and
    // watching "programados.txt" from the start (the start question included) to the quit.
    void EnviarMasTardeClick();
    void ProgramadosClick();
    void iniciarProgramados();
    static inline const QString kAtrasadas =
        QStringLiteral("Hay %1 mensajes programados cuya hora ya ha pasado. ¿Enviarlos ahora?");
    static inline const QString kSalirConProgramados =
        QStringLiteral("Hay %1 mensajes programados. Si sales, no se enviarán hasta que vuelvas "
                       "a abrir Pulsara. ¿Salir?");
    static inline const QString kSinEnviar = QStringLiteral("%1 mensajes programados sin enviar");
    // While a send runs a scheduled message waits: it is looked at again after this time.
    static constexpr int kReintentoProgramadosMs = 1000;
    // The Airtel warning, before a send or a store; No asks not to see it again.
    void avisoAirtel();
    // Stops the send or batch that runs, at once ("Detener el envío", Esc): the connection
    // is cut without waiting for the server, and what did not go stays stored.
    void detenerEnvio();
    // How long a quit confirmed during a send lets the message in hand finish before the
    // send is stopped.
    static constexpr int kGraciaSalidaMs = 1000;
    // The caption of the main window's information boxes; some commands write it without
    // the full stop.
    static inline const QString kInformacion = QStringLiteral("Información del Programa.");
    static inline const QString kInformacionSinPunto = QStringLiteral("Información del Programa");
    // The answer to a send command while another send runs.
    static inline const QString kEnvioEnCurso = EnvioMensaje::kEnvioEnCurso;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What a send shows.
    void aviso(const QString &texto) override;
    void caja(const QString &texto, const QString &titulo, Icono icono) override;
    void panel(int indice, const QString &texto) override { setPanel(indice, texto); }
    void animar(bool activo) override;
    // The mail login's password.
    std::optional<QString> clave(const QString &servidor, const QString &login,
                                 bool recordar) override;
    void claveRechazada(const QString &servidor, const QString &login) override;

    // The routes messages go by, made once the data module is there.
    FabricaRutas rutas();
    EnvioMensaje envio();

    // Controls.
    QToolBar *Barra1;
    QToolButton *Boton1;
    QToolButton *Boton2;
    QToolButton *Boton3;
    QToolButton *Boton5;
    QLabel *Label2;
    QComboBox *Combo;
    QLabel *Label1;
    LineEdit *Edit1;
    QLabel *Label3;
    MemoEdit *Memo1;
    QPushButton *lista;
    QPushButton *Almacenar;
    QPushButton *Borrar;
    QPointer<QStatusBar> StatusBar;
    QMenuBar *Menuprincipal;
    QAction *MEM;
    QAction *MEMA;
    QAction *MAM;
    QAction *MEdicion;
    QAction *MEnviarMasTarde;
    QAction *MProgramados;
    QAction *MDetener;
    QAction *MListin;
    QAction *ColorFondo1;
    QAction *Configuracion1;
    QAction *Seguridad1;
    QAction *Modem1;
    QAction *Leame1;
    QAction *Acercade1;
    QMenu *Popup;
    QAction *EMA;
    QAction *EDetener;
    QAction *Salir;
    TrayIcon *icono;

    void crearControles();
    void crearMenus();
    void enlazar();
    void FormCreate();
    void contarAlmacenados();
    void relabel();
    // Writes a panel without saying it.
    void escribirPanel(int index, const QString &text);
    void interruptorAlmacenar();
    // The route of the send that runs, for the stop command; nullptr when none runs.
    void ponerEnCurso(Ruta *ruta);
    // Writes "sms.ini"; throws pulsara::Error when that fails.
    void escribir_sms();
    // Saves a file at the close; when that fails, tells what failed and asks whether to
    // leave without it. False when the user chose to stay.
    bool grabarAlCerrar(const std::function<void()> &grabar, const QString &que,
                        const QString &fichero);

    QString m_carpeta;
    Estado m_estado;
    std::unique_ptr<Listin> m_listin;
    // The phone book as read at start-up on a thread of its own, and the error that cut
    // the reading short, if one did.
    struct ListinLeido {
        std::unique_ptr<Listin> listin;
        std::exception_ptr error;
    };
    std::future<ListinLeido> m_lectura;
    qint32 m_color;
    TVModulos *m_modulos = nullptr;
    std::function<TVLista *()> m_listaOculta;
    HintTracker *m_hints = nullptr;
    FocusTracker *m_foco = nullptr;
    controles::Panel *m_panel0 = nullptr;
    controles::Panel *m_panel1 = nullptr;
    // A close the user confirmed while a command was still running: the window closes
    // once that command has returned.
    bool m_cierrePendiente = false;
    bool m_cierreConfirmado = false;
    // A send is running; a second one waits for it to end.
    bool m_enviando = false;
    // The running send is a batch of the store.
    bool m_enviandoLote = false;
    Ruta *m_rutaEnCurso = nullptr;
    // The user stopped the send that runs.
    bool m_detenido = false;
    OpcionesEnvio m_opcionesEnvio;
    // The store's batch, run by "Enviar Alm." with the route the factory makes.
    EnvioLote m_lote;
    // "modem.ini" as read at start or accepted in its dialog: the way the SMS leave.
    archivo_modem::Ajustes m_modem;
    // "servidorsms.ini", read when the SMS gateway server is the way.
    archivo_servidor_sms::Ajustes m_servidorSms;
    // ModemManager, reached only when a modem is listed or used.
    ClienteModem m_clienteModem;
    // KDE Connect, reached only when a phone is listed or used.
    ClienteTelefono m_clienteTelefono;
    // The mail login's password, for this run.
    Contrasenas &m_contrasenas;
    // The SMS of the operator in the compose panel leave by a modem, a phone or an SMS
    // gateway server.
    bool porSms() const;
    bool porSms(operadores::Clase clase) const;

    // Scheduled messages.
    // Reads the file and asks the start question.
    void atenderAtrasadas();
    // Sends the messages that are due, one at a time, unless a send runs.
    void revisarProgramados();
    // Sends one message the scheduler put in flight, and marks how it went.
    void enviarProgramado(const programados::Entrada &entrada);
    // Why a message of the file cannot go (the send's checks); empty when it can.
    QString comprobarProgramado(const programados::Entrada &entrada) const;
    // Looks at the clock again when the scheduler says, and shows in the tray icon's
    // tooltip how many failed.
    void armarProgramados();
    void recargarProgramados();
    Planificador m_planificador;
    QTimer *m_temporizadorProgramados = nullptr;
    QPointer<TVProgramados> m_ventanaProgramados;
};

} // namespace pulsara
