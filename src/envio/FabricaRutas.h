#pragma once

#include "core/Operadores.h"
#include "envio/Ruta.h"
#include "envio/RutaCorreo.h"

#include <QUrl>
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

    explicit FabricaRutas(Medios medios) : m_medios(std::move(medios)) {}

    // The route of a message for the operator: the web form for AmenaPolis, the mail server
    // for the rest.
    std::unique_ptr<Ruta> ruta(operadores::Clase clase) const;
    // The route the store's batch goes by: the mail server.
    std::unique_ptr<Ruta> rutaAlmacen() const;

private:
    std::unique_ptr<RutaCorreo> rutaCorreo() const;

    Medios m_medios;
};

} // namespace pulsara
