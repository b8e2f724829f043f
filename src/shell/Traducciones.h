#pragma once

#include <QLocale>

// The program speaks Spanish whatever the system's language: its own texts, Qt's (the buttons
// of message boxes, the colour dialog, an edit box's menu), and its dates and numbers.
namespace pulsara::traducciones
{

// The locale the program writes its dates and numbers in: the system's when that is a
// Spanish one (its regional forms kept), Spanish of Spain otherwise (the C locale too).
QLocale idioma(const QLocale &sistema);

// Makes idioma(QLocale::system()) the default locale and loads Qt's Spanish translations
// from the system's Qt translations folder. Returns false when they are not installed: Qt's
// texts then stay in English and the program runs on.
bool cargar();

} // namespace pulsara::traducciones
