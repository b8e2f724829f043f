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
//
// A message the server took is recorded in the send log and then marked in the store, both
// on the disk (see store/Lote.h), so no later batch sends it again, whatever becomes of this
// one, and none the server took lacks its line in the log. A record whose every byte
// is 0 (a power cut may leave one; no version writes it) is marked the same way without being
// sent, and told once, with the others, at the end. The store is read a record
// at a time and cut down a piece at a time: a batch costs no memory for the store's size.
class EnvioAlmacenados
{
public:
    struct Pasos {
        // The connection is still open.
        std::function<bool()> conectado;
        // Hands the message to the server; true when the server took it.
        std::function<bool(const TMensaje &)> enviar;
        // Records a message the server took in the send log, on the disk, before its mark
        // in the store. A pulsara::Error it throws is kept for the end of the batch: the
        // message counts as sent all the same.
        std::function<void(const TMensaje &)> registrar;
        // Waits the given nominal milliseconds.
        std::function<void(int)> esperar;
        // After each message: the number of messages the server took so far in this batch,
        // and the number of records now in the store.
        std::function<void(int, int)> progreso;
        // The user chose to quit: the batch ends after the message in hand.
        std::function<bool()> saliendo;
        // Closes the connection.
        std::function<void()> cortar;
    };

    static constexpr int kEsperaMensajeMs = 1000;

    // The store and the scratch file an older cut may have left beside it.
    EnvioAlmacenados(const QString &ruta, const QString &temporal);

    // What has to hold before the first message goes, checked without sending anything:
    // the messages an earlier batch cut short had sent are out of the store, the store can
    // be marked and cut down afterwards (it may be written), and it is sound (no record
    // with a length above its field's capacity). Throws pulsara::Error with the text for
    // the user otherwise. enviar() checks it too, if it was not done.
    void comprobar();

    // Sends record after record while the connection is open. True when every record was
    // read with the connection still open. The store stays open for terminar(). A failing
    // step on the store throws IoError and leaves the store whole, with the messages the
    // server took marked.
    bool enviar(const Pasos &pasos);

    // Messages handed to the server that it did not take.
    int noEnviados() const { return m_noEnviados; }
    // What went wrong after the batch, for the user once it is over: zero-filled records
    // were taken out, the send log could not be written, or a message taken could not be
    // marked (the batch then stopped). Empty when nothing did.
    QString aviso() const;

    // Leaves in the store what did not go: the messages the server did not take and the
    // records not read, in their order. After a batch that read every record, a store with
    // nothing left is deleted; one that stopped early may stay empty. Returns the number of
    // records left. A failing step throws IoError and leaves the store whole, with its marks.
    int terminar(bool todoLeido);

private:
    qint64 registros() const;

    QString m_ruta;
    QString m_temporal;
    RawFile m_fichero;
    bool m_comprobado = false;
    // The flag file of a running batch was made.
    bool m_enCurso = false;
    qint64 m_leidos = 0;
    int m_noEnviados = 0;
    int m_aceptados = 0;
    int m_sinRegistrar = 0;
    // Records found zero-filled and taken out.
    int m_vacios = 0;
    QString m_motivoRegistro;
    QString m_errorMarca;
};

} // namespace pulsara
