#pragma once

#include "core/Mensaje.h"
#include "platform/Files.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace pulsara
{

// Sending the whole store over one open connection, without any window: the loop over the
// records and what is left in the store afterwards. The mail, the log, the waits and the
// status texts are the caller's, handed in as steps.
//
// The records are counted afresh before each message, so a message stored while the batch
// runs goes out in the same batch. A message the server did not take stays in the store,
// in its place among the others; so does every record not read when the connection went.
class EnvioAlmacenados
{
public:
    struct Pasos {
        // The connection is still open.
        std::function<bool()> conectado;
        // Hands the message to the server; true when the server took it.
        std::function<bool(const TMensaje &)> enviar;
        // Records a message the server took in the send log.
        std::function<void(const TMensaje &)> registrar;
        // Waits the given nominal milliseconds.
        std::function<void(int)> esperar;
        // After each message: its number and the number of records now in the store.
        std::function<void(int, int)> progreso;
        // The user chose to quit: the batch ends after the message in hand.
        std::function<bool()> saliendo;
        // Closes the connection.
        std::function<void()> cortar;
    };

    static constexpr int kEsperaMensajeMs = 1000;

    // The store and its scratch file.
    EnvioAlmacenados(const QString &ruta, const QString &temporal);

    // Sends record after record while the connection is open. True when every record was
    // read with the connection still open. The store stays open for terminar(). A failing
    // step on the store throws IoError and leaves the store as it was.
    bool enviar(const Pasos &pasos);

    // Messages handed to the server that it did not take.
    int noEnviados() const { return m_noEnviados; }

    // Leaves in the store what did not go: the messages the server did not take and the
    // records not read, in their order. After a batch that read every record, a store with
    // nothing left is deleted; otherwise the records go to the scratch file, which is then
    // renamed over the store, so there is no moment without a store. Returns the number of
    // records left. A failing step throws IoError and leaves the store as it was.
    int terminar(bool todoLeido);

private:
    qint64 registros() const;

    QString m_ruta;
    QString m_temporal;
    RawFile m_fichero;
    // The records read so far and the ones among them to keep, byte for byte.
    qint64 m_leidos = 0;
    QByteArray m_fallidos;
    int m_noEnviados = 0;
};

} // namespace pulsara
