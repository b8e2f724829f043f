#pragma once

#include "envio/Ruta.h"

#include <QByteArray>
#include <QUrl>
#include <functional>

namespace pulsara
{

// The route through the AmenaPolis web form: the nine-digit number and the text, posted as a
// form. Nothing to open or close, nothing recorded in the log: a notice tells how it went.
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
    bool llevaRegistro() const override { return false; }

private:
    QUrl m_pasarela;
    Enviar m_enviar;
};

} // namespace pulsara
