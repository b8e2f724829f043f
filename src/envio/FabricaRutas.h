#pragma once

#include "core/Operadores.h"
#include "envio/Ruta.h"
#include "envio/RutaCorreo.h"

#include <QUrl>
#include <functional>
#include <memory>

namespace pulsara
{

class AvisosEnvio;
class ClavesCorreo;
class SmtpClient;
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
};

// Makes the route a message takes: the one place where a way of delivering is chosen.
class FabricaRutas
{
public:
    // What the routes are made with: the mail connection and its outgoing record, the shared
    // state, the folder of the data files, and what the window shows and asks.
    struct Medios {
        SmtpClient &smtp;
        PostMessage &correo;
        const Estado &estado;
        QString carpeta;
        OpcionesEnvio opciones;
        AvisosEnvio &avisos;
        ClavesCorreo &claves;
    };

    // Makes the route through the user's mobile modem.
    using HacerRuta = std::function<std::unique_ptr<Ruta>()>;

    explicit FabricaRutas(Medios medios) : m_medios(std::move(medios)) {}

    // The SMS for MoviStar, Airtel and AmenaPolis leave through the mobile modem the given
    // function makes a route for, instead of the operators' gateways.
    void usarModem(HacerRuta modem) { m_modem = std::move(modem); }

    // The route of a message for the operator: the modem for a phone operator when one is
    // used; otherwise the web form for AmenaPolis, the mail server for the rest.
    std::unique_ptr<Ruta> ruta(operadores::Clase clase) const;
    // The route the store's batch goes by: the mail server; with a modem, the modem for the
    // gateway addresses of phone numbers and the mail server for the rest.
    std::unique_ptr<Ruta> rutaAlmacen() const;

private:
    std::unique_ptr<RutaCorreo> rutaCorreo() const;

    Medios m_medios;
    HacerRuta m_modem;
};

} // namespace pulsara
