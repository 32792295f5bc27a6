// The dialog's side of the translations: Qt's own texts in the program's
// language, and the program's texts as QStrings.
//
// At start-up the program chooses its language before anything is shown
// (pixolo::i18n::Initialise, i18n/translate.h); the application object
// (ConverterApp) then installs Qt's catalogue for that language, before any
// window is made.
#pragma once

#include <QString>
#include <string>

class QCoreApplication;

namespace pixolo {

// Installs Qt's catalogue for `language` (qtbase_<language>.qm from Qt's
// translations folder; Debian's qt6-translations-l10n), so that Qt's
// standard texts, such as the OK button and the file dialog, follow the
// program's language. English and the program's own texts ("") keep Qt's
// built-in English, as before there were catalogues. Returns whether a
// catalogue was installed.
bool InstallQtTranslations(QCoreApplication& app, const std::string& language);

// The translation of one of the program's texts (i18n::Translate), as a
// QString.
QString Tr(const char* msgid);

}  // namespace pixolo
