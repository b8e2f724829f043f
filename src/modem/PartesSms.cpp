#include "modem/PartesSms.h"

namespace pulsara::partes_sms
{

namespace
{

// The GSM 03.38 default alphabet, in its own order.
const QString kBasico = QStringLiteral(
    "@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞ\x1b"
    "ÆæßÉ "
    "!\"#¤%&'()*+,-./"
    "0123456789:;<=>?¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà");
// Its extension table, reached through the escape character.
const QString kExtension = QStringLiteral("\f^{}\\[~]|€");

// Greedy filling, as the modem splits: a part holds `porParte` places, and a character
// never straddles two.
int contarPartes(const QString &texto, int unaSola, int porParte, bool gsm)
{
    int total = 0;
    for (const QChar c : texto)
        total += gsm ? plazasGsm(c) : 1;
    if (total <= unaSola)
        return 1;
    int partes = 1;
    int enParte = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        int plazas = gsm ? plazasGsm(texto[i]) : 1;
        // A surrogate pair is one character in two places.
        if (!gsm && texto[i].isHighSurrogate() && i + 1 < texto.size() &&
            texto[i + 1].isLowSurrogate()) {
            plazas = 2;
            ++i;
        }
        if (enParte + plazas > porParte) {
            ++partes;
            enParte = 0;
        }
        enParte += plazas;
    }
    return partes;
}

} // namespace

int plazasGsm(QChar c)
{
    // The escape character itself is not a character a text can carry.
    if (c == QChar(0x1b))
        return 0;
    if (kBasico.contains(c))
        return 1;
    if (kExtension.contains(c))
        return 2;
    return 0;
}

bool esGsm(const QString &texto)
{
    for (const QChar c : texto)
        if (plazasGsm(c) == 0)
            return false;
    return true;
}

int partes(const QString &texto)
{
    if (esGsm(texto))
        return contarPartes(texto, kGsmUna, kGsmParte, true);
    return contarPartes(texto, kUcs2Una, kUcs2Parte, false);
}

QString textoPartes(const QString &texto)
{
    const int n = partes(texto);
    return n > 1 ? QStringLiteral("%1 SMS").arg(n) : QString();
}

} // namespace pulsara::partes_sms
