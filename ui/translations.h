// The dialog's side of the translations: Qt's own texts in the program's
// language, and the program's texts as QStrings.
//
// At start-up, after the QApplication is made and before any window:
//
//   pixolo::InstallTranslations(app);
#pragma once

#include <QString>
#include <string>

class QCoreApplication;

namespace pixolo {

// Chooses the language from the environment and loads the program's
// catalogue (i18n::Initialise), then installs Qt's own catalogue for it.
// Returns the language.
std::string InstallTranslations(QCoreApplication& app);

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
