#pragma once

#include "LoopbackServers.h"

#include <QList>
#include <QString>

namespace pulsara::test
{

// A real Kannel on loopback (kannel_server.py): bearerbox, smsbox with one sendsms user, and
// the SMS-centre stand-in fakesmsc, whose log tells what reached the SMS centre.
class ServidorKannel : public LoopbackServer
{
public:
    struct Sms {
        QString remitente;
        QString numero;
        QString texto; // decoded, as the phone would show it
    };

    // False with errorText() when Kannel could not be started; instalado() tells whether it
    // is there at all. With a certificate and its key the sendsms port speaks HTTPS.
    bool arrancar(const QString &usuario, const QString &clave, const QString &certificado = {},
                  const QString &llave = {});
    static bool instalado();
    // The sendsms address (https://localhost:... over HTTPS).
    QString direccion() const;
    // What fakesmsc got, in order.
    QList<Sms> recibidos() const;

private:
    bool m_https = false;
};

} // namespace pulsara::test
