#pragma once

#include <QByteArray>
#include <QString>

// "servidorsms.ini", beside "sms.ini": how the SMS gateway server (Kannel, or a provider that
// speaks its "sendsms" interface) is reached. An INI file a user may also write by hand, one
// section [servidorsms]:
//   direccion=http://localhost:13013/cgi-bin/sendsms   the sendsms address, http or https
//   usuario=oficina       the sendsms-user's name
//   remitente=Remitente   the sender the SMS shows
//   smsc=                 the SMS centre Kannel is to use; empty: the one Kannel chooses
//   recordar=false        the password is kept in the desktop's keyring
// The password is never written to it. Any line the program does not know makes the file
// damaged: a typo must not send the messages somewhere the user did not ask.
namespace pulsara::archivo_servidor_sms
{

inline const QString kFichero = QStringLiteral("servidorsms.ini");
inline const QString kDireccionInicial = QStringLiteral("http://localhost:13013/cgi-bin/sendsms");
inline const QString kRemitenteInicial = QStringLiteral("Remitente");
// A larger file is no file of this program's.
constexpr qint64 kTamMaximo = 16 * 1024;

struct Ajustes {
    QString direccion = kDireccionInicial;
    QString usuario;
    QString remitente = kRemitenteInicial;
    QString smsc;
    bool recordar = false;

    bool operator==(const Ajustes &o) const
    {
        return direccion == o.direccion && usuario == o.usuario && remitente == o.remitente &&
               smsc == o.smsc && recordar == o.recordar;
    }
};

struct Lectura {
    Ajustes ajustes;
    bool existe = false;
    // What is wrong with a damaged or unreadable file, for the notice; empty when the file
    // is sound. With an error the settings are the defaults, whatever the file says.
    QString error;
};

// The server under which the password of the server's user is kept, in memory and in the
// keyring: its address, which no mail server's name can be.
inline QString servidorClave(const Ajustes &ajustes)
{
    return ajustes.direccion;
}

// An http or https address with a host and nothing that does not belong in it (a login or
// a password, a fragment, spaces); what is wrong with it, empty when it is good.
QString problemaDireccion(const QString &direccion);

// Reads the text of the file; `existe` is left to the caller.
Lectura analizar(const QByteArray &bytes);
// The file's content: the section and its keys, each line ended by LF.
QByteArray componer(const Ajustes &ajustes);

// Reads the file; a missing file gives the defaults, never an error. Anything else under the
// name that is not a readable regular file of at most kTamMaximo bytes is a damaged file.
Lectura leer(const QString &ruta);
// Writes the file in one step (nothing when its bytes would not change); throws
// pulsara::Error with a text when it cannot, leaving the old file whole.
void grabar(const QString &ruta, const Ajustes &ajustes);

} // namespace pulsara::archivo_servidor_sms
