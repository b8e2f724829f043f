#pragma once

#include "envio/Ruta.h"
#include "platform/HttpPost.h"

#include <QByteArray>
#include <QUrl>
#include <functional>

namespace pulsara
{

// The route through the AmenaPolis web form: the nine-digit number and the text, posted as a
// form. Nothing to open or close, nothing recorded in the log: a notice tells how it went,
// except for a post the user stopped.
class RutaWeb : public Ruta
{
public:
    // Posts a form's body to the address with the given content type; a post that could not
    // be carried out throws pulsara::Error.
    using Enviar =
        std::function<QByteArray(const QUrl &, const QByteArray &, const QString &contentType)>;

    // The gateway's address; the form goes by the network library unless another way of
    // posting is given.
    explicit RutaWeb(QUrl pasarela, Enviar enviar = {});

    void abrir() override {}
    bool abierta() const override { return true; }
    // The message's address is the phone number as typed; its text as in the compose box.
    Entrega entregar(const TMensaje &mensaje) override;
    void cerrar() override {}
    // Ends the post that waits for the gateway (one of the network library's; another way of
    // posting finishes its step), and keeps any later one from starting.
    void detener() override { m_parada.abort(); }
    bool llevaRegistro() const override { return false; }

private:
    QUrl m_pasarela;
    Enviar m_enviar;
    PostAbort m_parada;
};

} // namespace pulsara
