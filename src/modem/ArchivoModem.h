#pragma once

#include <QByteArray>
#include <QString>

// "modem.ini", beside "sms.ini": whether the SMS leave through a mobile modem instead of the
// operators' gateways, and through which one. An INI file a user may also write by hand, one
// section [modem]:
//   usar=true        true or false: send the SMS through the modem
//   modem=3f2a...    the modem's device identifier, as ModemManager gives it; empty: the
//                    first modem found
//   prefijo=+34      put before the nine-digit number: a plus sign and 1 to 4 digits, or
//                    nothing for a national number
// Blank lines and comments (";" or "#") may stand anywhere; any other line that is not one of
// these keys with a valid value makes the file damaged, and so does a file over 64 KiB.
// Without the file the modem is not used and nothing is written; only the dialog "Módem..."
// writes it.
namespace pulsara::archivo_modem
{

inline const QString kFichero = QStringLiteral("modem.ini");
inline const QString kPrefijoInicial = QStringLiteral("+34");

struct Ajustes {
    bool usar = false;
    QString modem;
    QString prefijo = kPrefijoInicial;

    bool operator==(const Ajustes &o) const
    {
        return usar == o.usar && modem == o.modem && prefijo == o.prefijo;
    }
};

// What reading found, in the shape every settings file's reader gives it.
struct Lectura {
    Ajustes ajustes;
    bool existe = false;
    bool leido = false; // its content was read: ajustes hold what it says, up to the damage
    // What is wrong with a damaged or unreadable file, for the notice: the file, the line and
    // what is expected there; empty when the file is sound. With an error the modem is never
    // used (usar is false), whatever the file says; the other values that could be read stay.
    QString error;
};

// A plus sign followed by 1 to 4 digits, or empty.
bool prefijoValido(const QString &prefijo);

// Reads the text of the file; `existe` is left to the caller.
Lectura analizar(const QByteArray &bytes);
// The file's content: the section and its three keys, each line ended by LF.
QByteArray componer(const Ajustes &ajustes);

// Reads the file; a missing file gives the defaults (modem not used), never an error.
// Throws nothing.
Lectura leer(const QString &ruta);
// Writes the file in one step (nothing when its bytes would not change); throws
// pulsara::Error with a text when it cannot, leaving the old file whole.
void grabar(const QString &ruta, const Ajustes &ajustes);

} // namespace pulsara::archivo_modem
