#pragma once

#include "platform/Files.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace pulsara
{

// A data file of fixed-size records, kept open so that any record can be read when it is
// wanted instead of all of them at once. Records are read a block at a time and the last
// block is kept, so reading records one after another costs one read per block.
class FicheroDeRegistros
{
public:
    // Opens an existing file for reading and writing, as the program opens the data files it
    // may write back, and takes the number of whole records it holds. A failing open throws
    // IoError.
    FicheroDeRegistros(const QString &ruta, int tamRegistro);
    FicheroDeRegistros(const FicheroDeRegistros &) = delete;
    FicheroDeRegistros &operator=(const FicheroDeRegistros &) = delete;

    const QString &ruta() const { return m_ruta; }
    // Whole records when the file was opened.
    qint64 registros() const { return m_registros; }
    // The file ended in a piece shorter than a record.
    bool trozoFinal() const { return m_trozo; }

    // Record i, 0 <= i < registros(); the bytes hold until the next read. A failing read,
    // or a file cut short since it was opened, throws IoError.
    const char *registro(qint64 i);

    // The path it was opened by still names the file as it was then: the same file, size
    // and time of the last change. What was read from it is then still what it holds.
    bool sinCambios() const;

private:
    struct Huella {
        quint64 dispositivo = 0, inodo = 0;
        qint64 tam = -1, segundos = 0, nanosegundos = 0;
        bool operator==(const Huella &o) const
        {
            return dispositivo == o.dispositivo && inodo == o.inodo && tam == o.tam &&
                   segundos == o.segundos && nanosegundos == o.nanosegundos;
        }
    };
    static Huella huella(const QString &ruta);

    QString m_ruta;
    int m_tam;
    RawFile m_fichero;
    qint64 m_registros = 0;
    bool m_trozo = false;
    Huella m_huella;
    QByteArray m_bloque;
    qint64 m_primero = 0;
};

} // namespace pulsara
