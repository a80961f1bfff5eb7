#pragma once

class QCoreApplication;

namespace quarnel::window {

// Makes Qt's own texts German whatever the machine's locale, above all the
// buttons of message boxes ("Ja", "Nein", "OK", "Abbrechen"): loads qtbase_de
// from Qt's translations folder (Debian: qt6-translations-l10n) and sets the
// default locale to German (Germany). Returns false when the translation file
// is missing; Qt's English texts are then shown.
bool installGermanTexts(QCoreApplication& app);

} // namespace quarnel::window
