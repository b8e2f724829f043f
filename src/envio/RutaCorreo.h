#pragma once

#include "envio/Ruta.h"
#include "platform/SmtpClient.h"
#include "platform/Timing.h"

#include <QList>

namespace pulsara
{

class AvisosEnvio;
class ClavesCorreo;
struct Estado;

// The route through the user's mail server: the account of "sms.ini" (in the shared state),
// "servidor.ini" beside the data files, the password from the window. What the mail
// exchange reports on the way (connected, sending, a recipient not found) the client's
// signals tell; this route tells how an operation ended.
class RutaCorreo : public Ruta
{
public:
    static constexpr quint16 kPuertoSmtp = 25;

    struct Ajustes {
        // The folder of "servidor.ini".
        QString carpeta;
        // The port mail goes to when there is no "servidor.ini".
        quint16 puerto = kPuertoSmtp;
        // Certificate authorities trusted besides the system's, as PEM.
        QList<QByteArray> autoridades;
        // The scale of the pause after connecting.
        timing::Scale tiempos;
    };

    RutaCorreo(SmtpClient &smtp, PostMessage &correo, const Estado &estado, Ajustes ajustes,
               AvisosEnvio &avisos, ClavesCorreo &claves);

    void abrir() override { conectar(); }
    bool abierta() const override { return m_smtp.isConnected(); }
    Entrega entregar(const TMensaje &mensaje) override { return enviar_correo(mensaje); }
    void cerrar() override { desconectar(); }
    void detener() override;
    // With the server's reason, when it ended the session with one (a 421, a refusal).
    QString textoCorte() const override;

private:
    void conectar();
    // Accepted when the server took the mail; refused with the failure's text.
    Entrega enviar_correo(const TMensaje &mensaje);
    void desconectar();

    // How conectar reaches the server, from "servidor.ini" and the password; false when the
    // send cannot go on (a damaged file, the password prompt cancelled), already told.
    bool ajustesConexion(SmtpClient::ConnectionSettings &conexion, quint16 &puerto);

    SmtpClient &m_smtp;
    PostMessage &m_correo;
    const Estado &m_estado;
    Ajustes m_ajustes;
    AvisosEnvio &m_avisos;
    ClavesCorreo &m_claves;
    // The user stopped the send: what the cut operation reports is no news to him.
    bool m_detenida = false;
    // What the server said as the connection went with the last message.
    QString m_motivoCorte;
};

} // namespace pulsara
