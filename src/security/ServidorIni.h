#pragma once

#include <QByteArray>
#include <QString>

namespace pulsara::servidor_ini
{

// "servidor.ini", beside the data files: how the mail server is reached. An INI file a user
// may also write by hand, one section [servidor]:
//   puerto=587              1 to 65535; without it, the usual port of the security
//   seguridad=starttls      ninguna, starttls or tls
//   autenticacion=true      true or false
//   login=juan@example.com  without it (or empty), the user ID of "sms.ini"
//   recordar=false          the password is kept in the desktop's keyring
// Blank lines and comments (";" or "#") may stand anywhere; any other line that is not one of
// these keys with a valid value (a line cut short, "seguridad starttls") makes the file
// damaged, and nothing is sent until it is mended: a setting dropped could be a security the
// user asked for. Without the file everything is as always: port 25, HELO, no login. The
// password is never written to it.
inline const QString kFichero = QStringLiteral("servidor.ini");

enum class Seguridad { Ninguna, StartTls, Tls };

struct Ajustes {
    quint16 puerto = 25;
    Seguridad seguridad = Seguridad::Ninguna;
    bool autenticacion = false;
    QString login;
    bool recordar = false;

    bool operator==(const Ajustes &o) const
    {
        return puerto == o.puerto && seguridad == o.seguridad && autenticacion == o.autenticacion &&
               login == o.login && recordar == o.recordar;
    }
};

// 25 without security, 587 for STARTTLS, 465 for TLS.
quint16 puertoHabitual(Seguridad seguridad);

// What reading found, in the shape every settings file's reader gives it.
struct Lectura {
    Ajustes ajustes;
    bool existe = false;
    bool leido = false; // its content was read: ajustes hold what it says, up to the damage
    // What is wrong in a damaged file, for the notice: the file, the line and what is
    // expected there; empty when the file is sound. The values that could be read stay in
    // ajustes, the others keep their defaults.
    QString error;
};

// Reads the text of the file; `existe` is left to the caller.
Lectura analizar(const QByteArray &bytes);
// Reads the file; a missing file gives the defaults, never an error. Anything else under
// the name that is not a readable regular file of at most 64 KiB (a link to nothing, a link
// loop, a folder) is a damaged file. Throws nothing.
Lectura leer(const QString &ruta);
// Writes the file whole; throws pulsara::Error with a text when it cannot.
void grabar(const QString &ruta, const Ajustes &ajustes);

} // namespace pulsara::servidor_ini
