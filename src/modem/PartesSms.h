#pragma once

#include <QString>

// How many SMS a text takes when a mobile modem sends it. A text whose every character is in
// the GSM 7-bit default alphabet goes in 160 characters, or in parts of 153 when it is longer;
// a character of the alphabet's extension table (€ [ ] { } \ ^ ~ | and the form feed) takes
// two places. Any other character makes the whole text go as UCS-2: 70 characters, or parts
// of 67. A character of two places never straddles two parts.
namespace pulsara::partes_sms
{

constexpr int kGsmUna = 160;
constexpr int kGsmParte = 153;
constexpr int kUcs2Una = 70;
constexpr int kUcs2Parte = 67;

// Places the character takes in the GSM alphabet: 1, 2 for the extension table, 0 when the
// alphabet does not have it.
int plazasGsm(QChar c);
bool esGsm(const QString &texto);
// SMS needed for the text; an empty text is still one SMS.
int partes(const QString &texto);
// What the counter shows beside the characters left: "2 SMS" when the text takes more than
// one, nothing otherwise.
QString textoPartes(const QString &texto);

} // namespace pulsara::partes_sms
