#pragma once

#include <QByteArray>
#include <QString>

// "modem.ini", beside "sms.ini": the way the SMS for the phone operators leave instead of the
// operators' gateways (a mobile modem, the phone paired through KDE Connect, an SMS gateway
// server), and the international prefix every such way puts before the number. An INI file a
// user may also write by hand, one section [modem]:
//   usar=true        true or false: send the SMS through the modem
//   modem=3f2a...    the modem's device identifier, as ModemManager gives it; empty: the
//                    first modem found
//   prefijo=+34      put before the nine-digit number: a plus sign and 1 to 4 digits, or
//                    nothing for a national number
//   via=telefono     "telefono" (the paired phone) or "servidorsms" (the server of
//                    "servidorsms.ini"); over "usar". Written only when one of them is chosen.
//   telefono=a1b2... KDE Connect's id of the phone; empty or absent: the first that can send.
//                    Written only when a phone was chosen.
// Blank lines and comments (";" or "#") may stand anywhere; any other line that is not one of
// these keys with a valid value makes the file damaged, and so does a file over 64 KiB.
// Without the file the SMS go by the gateways and nothing is written; only the dialog
// "Vía de envío..."
// writes it, and a file written for the modem or the gateways holds the first three keys only,
// as it always did.
namespace pulsara::archivo_modem
{

inline const QString kFichero = QStringLiteral("modem.ini");
inline const QString kPrefijoInicial = QStringLiteral("+34");

// The way the SMS for MoviStar, Airtel and AmenaPolis leave.
enum class Via {
    Pasarela,    // the operators' own gateways (mail, and the web form for AmenaPolis)
    Modem,       // "usar=true"
    Telefono,    // "via=telefono"
    ServidorSms, // "via=servidorsms"
};

struct Ajustes {
    Via via = Via::Pasarela;
    QString modem;
    QString prefijo = kPrefijoInicial;
    QString telefono;

    bool usar() const { return via == Via::Modem; }
    bool operator==(const Ajustes &o) const
    {
        return via == o.via && modem == o.modem && prefijo == o.prefijo && telefono == o.telefono;
    }
};

// What reading found, in the shape every settings file's reader gives it.
struct Lectura {
    Ajustes ajustes;
    bool existe = false;
    bool leido = false; // its content was read: ajustes hold what it says, up to the damage
    // What is wrong with a damaged or unreadable file, for the notice: the file, the line and
    // what is expected there; empty when the file is sound. With an error the SMS go by the
    // gateways (via is Pasarela), whatever the file says; the other values that could be read
    // stay.
    QString error;
};

// A plus sign followed by 1 to 4 digits, or empty.
bool prefijoValido(const QString &prefijo);

// Reads the text of the file; `existe` is left to the caller.
Lectura analizar(const QByteArray &bytes);
// The file's content: the section and its keys, each line ended by LF.
QByteArray componer(const Ajustes &ajustes);

// Reads the file; a missing file gives the defaults (modem not used), never an error.
// Throws nothing.
Lectura leer(const QString &ruta);
// Writes the file in one step (nothing when its bytes would not change); throws
// pulsara::Error with a text when it cannot, leaving the old file whole.
void grabar(const QString &ruta, const Ajustes &ajustes);

} // namespace pulsara::archivo_modem
