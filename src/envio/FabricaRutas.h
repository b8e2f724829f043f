#pragma once

#include "core/Operadores.h"
#include "envio/Ruta.h"
#include "envio/RutaCorreo.h"
#include "modem/ArchivoModem.h"
#include "modem/ClienteModem.h"
#include "platform/SmtpClient.h"
#include "platform/Timing.h"
#include "servidorsms/ArchivoServidorSms.h"
#include "telefono/ClienteTelefono.h"

#include <QDateTime>
#include <QUrl>
#include <functional>
#include <memory>

namespace pulsara
{

class AvisosEnvio;
class ClavesCorreo;
struct Estado;
struct PostMessage;

// Where messages go, as the program is built to send them. The defaults are the program's
// own; a test gives its own servers.
struct OpcionesEnvio {
    static inline const QUrl kPasarelaWeb{
        QStringLiteral("http://www.amenapolis.com/sms-cgi/sendsms.pl")};

    // The AmenaPolis web gateway.
    QUrl pasarela = kPasarelaWeb;
    // The mail server's port when there is no "servidor.ini" (which names its own).
    quint16 puertoCorreo = RutaCorreo::kPuertoSmtp;
    // Certificate authorities trusted besides the system's, as PEM.
    QList<QByteArray> autoridades;
    // How long the mail server is waited for.
    SmtpClient::Timeouts plazosCorreo;
    // How long ModemManager is waited for.
    ClienteModem::Tiempos tiemposModem;
    // The scale of the program's fixed times: its pauses, the status-bar rotation and the
    // tray animation.
    timing::Scale tiempos;
    // The clock the scheduled messages go by.
    std::function<QDateTime()> reloj = &QDateTime::currentDateTime;
};

// Makes the route a message takes: the one place where a way of delivering is chosen.
class FabricaRutas
{
public:
    // What the routes are made with: the mail connection and its outgoing record, the shared
    // state, the folder of the data files, what the window shows and asks (the passwords too:
    // the mail login's and the SMS gateway server's), the ModemManager and KDE Connect
    // clients, "modem.ini" and "servidorsms.ini" as the user has them. The way "modem.ini"
    // names (the modem, the paired phone or the SMS gateway server) takes the SMS for
    // MoviStar, Airtel and AmenaPolis instead of the operators' gateways.
    struct Medios {
        SmtpClient &smtp;
        PostMessage &correo;
        const Estado &estado;
        QString carpeta;
        OpcionesEnvio opciones;
        AvisosEnvio &avisos;
        ClavesCorreo &claves;
        const ClienteModem &clienteModem;
        archivo_modem::Ajustes modem;
        const ClienteTelefono &clienteTelefono;
        archivo_servidor_sms::Ajustes servidorSms;
    };

    explicit FabricaRutas(Medios medios) : m_medios(std::move(medios)) {}

    // The route of a message for the operator: for a phone operator the way "modem.ini"
    // names when it names one; otherwise the web form for AmenaPolis, the mail server for the
    // rest ("Sin Compañia" always).
    std::unique_ptr<Ruta> ruta(operadores::Clase clase) const;
    // The route the store's batch goes by: the mail server; with another way named, that way
    // for the gateway addresses of phone numbers and the mail server for the rest.
    std::unique_ptr<Ruta> rutaAlmacen() const;

private:
    std::unique_ptr<RutaCorreo> rutaCorreo() const;
    // The route of the way "modem.ini" names for the SMS; nothing for the gateways.
    std::unique_ptr<Ruta> rutaSms() const;

    Medios m_medios;
};

} // namespace pulsara
