#pragma once

#include "envio/Ruta.h"
#include "platform/HttpPost.h"
#include "servidorsms/ArchivoServidorSms.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace pulsara
{

class AvisosEnvio;

// The route through an SMS gateway server: Kannel's "sendsms" HTTP interface, one GET a
// message with the user, the password, the sender, the number (the prefix and the nine
// digits) and the text in UTF-8; a text with a character outside the GSM 7-bit default
// alphabet goes as UCS-2, so "á" or "€" arrive whole. The server answers at once whether it
// took the message ("0: Accepted for delivery", "3: Queued for later delivery"): that is all
// it confirms. A refused password closes the route, and so does a server that does not answer
// or drops the connection; any other answer refuses that message only. Each notice carries
// the server's reason in one line. Stopped, the route closes without a word.
class RutaServidorSms : public Ruta
{
public:
    // Texts for panel 0 while the server works.
    static const QString kEnviando;  // "Enviando al servidor de SMS..."
    static const QString kEntregado; // "Mensaje entregado"
    static const QString kNumeroNoValido;

    struct Ajustes {
        archivo_servidor_sms::Ajustes servidor;
        // Put before the nine-digit number.
        QString prefijo = QStringLiteral("+34");
        // Certificate authorities trusted besides the system's, as PEM.
        QList<QByteArray> autoridades;
        // How long each request may wait for the server's answer.
        int esperaMs = http::kTimeoutMs;
    };
    // The password of the server's user: from the keyring or asked for. Nothing when the user
    // cancelled; the send then stops without a word.
    using Clave = std::function<std::optional<QString>(const archivo_servidor_sms::Ajustes &)>;
    // The server refused the password: it is forgotten, so the next send asks again.
    using ClaveRechazada = std::function<void(const archivo_servidor_sms::Ajustes &)>;

    RutaServidorSms(Ajustes ajustes, AvisosEnvio &avisos, Clave clave,
                    ClaveRechazada rechazada = {});

    // Takes the password; nothing goes to the server yet.
    void abrir() override;
    bool abierta() const override { return m_abierta; }
    Entrega entregar(const TMensaje &mensaje) override;
    void cerrar() override { m_abierta = false; }
    // Ends the request that waits for the server, and keeps any later one from starting.
    void detener() override;
    // The server took it: all its answer tells.
    QString textoEnviado() const override { return kEntregado; }
    QString textoCorte() const override { return m_corte; }

    // The request's address: the server's with the fields of the message.
    static QUrl peticion(const archivo_servidor_sms::Ajustes &servidor, const QString &clave,
                         const QString &numero, const QString &texto);
    // The server's answer as the user is shown it: one short line, as every text from outside.
    static QString lineaDelServidor(const QByteArray &respuesta);

private:
    Entrega fallo(const QString &texto);

    Ajustes m_ajustes;
    AvisosEnvio &m_avisos;
    Clave m_clave;
    ClaveRechazada m_rechazada;
    QString m_contrasena;
    bool m_abierta = false;
    PostAbort m_parada;
    QString m_corte = QStringLiteral("Se ha cortado la conexión con el servidor de SMS.");
};

} // namespace pulsara
