#pragma once

#include "modem/ArchivoModem.h"
#include "modem/ClienteModem.h"

#include <QObject>
#include <QString>
#include <optional>

// The way out through a mobile modem, shaped as the send's other routes: open it, hand over
// one message at a time, close it. A message for MoviStar, Airtel or AmenaPolis goes to the
// prefix of "modem.ini" followed by the nine-digit number, with its text as the user wrote it.
namespace pulsara
{

class RutaModem : public QObject
{
    Q_OBJECT
public:
    // Texts for panel 0 while the modem works.
    static const QString kConectando; // "Conectando con el módem..."
    static const QString kEnviando;   // "Enviando por el módem..."
    static const QString kEntregado;  // "Mensaje entregado a la red"
    static const QString kNoAbierta;
    static const QString kNumeroNoValido;

    enum class Resultado {
        Entregado, // the network has the message
        Rechazado, // this message was refused; the route takes the next one
        Fallo,     // the route cannot go on: nothing more is sent through it
        Detenido,  // stopped by the user: not taken, the route closed, nothing to tell
    };
    struct Entrega {
        Resultado resultado = Resultado::Entregado;
        QString texto; // the failure's text, for the notice
        bool ok() const { return resultado == Resultado::Entregado; }
    };

    RutaModem(const ClienteModem &cliente, archivo_modem::Ajustes ajustes,
              QObject *parent = nullptr);

    // Finds the modem of "modem.ini" and checks it can send now.
    Entrega abrir();
    // Sends one message; the route must be open. A failure other than a refusal of this
    // message closes the route.
    Entrega entregar(const QString &numero, const QString &texto);
    void cerrar();
    bool abierta() const { return m_abierta; }
    // Ends at once what the route is waiting for, and whatever it is asked to do afterwards:
    // the message in hand, and any later one, comes back Detenido.
    void detener() { m_parada.detener(); }

    // The number the modem is given: the prefix and the digits.
    static QString numeroCompleto(const QString &prefijo, const QString &numero);
    // The digits of a recipient for MoviStar, Airtel or AmenaPolis as a stored message keeps
    // it (the number, "a" and the number for Airtel, each maybe followed by the gateway's
    // domain); nothing when it holds no number.
    static std::optional<QString> numeroDe(const QString &destinatario);

signals:
    // A text for panel 0.
    void estado(const QString &texto);

private:
    Entrega fallo(const ErrorModem &error);

    const ClienteModem &m_cliente;
    archivo_modem::Ajustes m_ajustes;
    Modem m_modem;
    bool m_abierta = false;
    ParadaModem m_parada;
};

} // namespace pulsara
