#pragma once

// Qt's own texts (the buttons of message boxes, the colour dialog, an edit box's menu) in
// Spanish, as the rest of the program speaks.
namespace pulsara::traducciones
{

// Loads Qt's Spanish translations from the system's Qt translations folder. Returns false
// when they are not installed: Qt's texts then stay in English and the program runs on.
bool cargar();

} // namespace pulsara::traducciones
