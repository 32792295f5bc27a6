// Which language the program speaks, chosen from the environment.
//
// A language is named by its catalogue: "ja", "en", "es", "pt_BR", "nl" (the
// codes of po/LINGUAS, whose catalogues the build makes), or "" for the
// program's own texts, untranslated: Japanese messages and dialog, English
// --help and usage errors.
//
// The choice reads the environment itself rather than asking the C library,
// so it follows LANG and the others even when the named locale is not
// generated on the machine.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pixolo::i18n {

// The languages of the program's catalogues, as po/LINGUAS lists them.
const std::vector<std::string>& ProgramLanguages();

// The language English-speaking users and every language without a
// catalogue get.
inline constexpr char kFallbackLanguage[] = "en";

// Reads one environment variable: its value, or nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The language for an environment, in the order of GNU programs, among
// `languages`:
//
// 1. The locale is the first non-empty of LC_ALL, LC_MESSAGES and LANG.
// 2. When the locale is exactly "C" or "POSIX", or none is set, the program
//    speaks its own texts ("") and LANGUAGE is not read (GNU gettext ignores
//    it for the C locale, whose output POSIX fixes). "C.UTF-8" is a locale
//    of its own: it also gives "", but LANGUAGE counts under it.
// 3. Otherwise LANGUAGE, a colon-separated list of languages in order of
//    preference, is read: its first entry that names one of `languages`
//    wins ("C" or "POSIX" there asks for the program's own texts); entries
//    naming none are passed over.
// 4. When LANGUAGE names none, the locale decides: the language it names, ""
//    for "C.<codeset>", and kFallbackLanguage for any language without a
//    catalogue.
//
// A value is read as language[_territory][.codeset][@modifier]. It names a
// catalogue of the same language and territory, else one of the same
// language alone, else the first of the same language with any territory
// (so pt_PT and pt name pt_BR). Language and territory are compared
// without regard to case.
std::string ChooseLanguage(const EnvironmentLookup& lookup,
                           const std::vector<std::string>& languages = ProgramLanguages());

// ChooseLanguage over the process's environment.
std::string LanguageFromEnvironment();

}  // namespace pixolo::i18n
