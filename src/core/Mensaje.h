#pragma once

#include <QString>

namespace pulsara
{

// A text of at most N characters: storing a longer one keeps its first N.
inline QString cut(const QString &text, int capacity)
{
    return text.size() > capacity ? text.left(capacity) : text;
}

// One message: the address it goes to and its text.
struct TMensaje {
    static constexpr int kCapacidadDestinatario = 50;
    static constexpr int kCapacidadMensaje = 160;

    QString destinatario;
    QString mensaje;

    void setDestinatario(const QString &text) { destinatario = cut(text, kCapacidadDestinatario); }
    void setMensaje(const QString &text) { mensaje = cut(text, kCapacidadMensaje); }

    bool operator==(const TMensaje &o) const
    {
        return destinatario == o.destinatario && mensaje == o.mensaje;
    }
};

} // namespace pulsara
