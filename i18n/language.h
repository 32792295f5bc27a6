// Which language the program speaks, chosen from the environment.
//
// The choice reads the environment itself rather than asking the C library,
// so it follows LANG and the others even when the named locale is not
// generated on the machine.
#pragma once

#include <functional>

namespace pixolo::i18n {

enum class Language {
  // The program's own texts, untranslated: Japanese messages and dialog,
  // English --help and usage errors. Used under the C and POSIX locales and
  // when no locale is set.
  kSource,
  kJapanese,
  kEnglish,
  kSpanish,
  kBrazilianPortuguese,
  kDutch,
};

// Reads one environment variable: its value, or nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The language for an environment, in the order of GNU programs:
//
// 1. The locale is the first non-empty of LC_ALL, LC_MESSAGES and LANG.
// 2. When the locale is exactly "C" or "POSIX", or none is set, the program
//    speaks kSource and LANGUAGE is not read (as GNU gettext ignores it for
//    the C locale, whose output POSIX fixes). "C.UTF-8" is a locale of its
//    own: it also gives kSource, but LANGUAGE counts under it.
// 3. Otherwise LANGUAGE, a colon-separated list of languages in order of
//    preference, is read: its first entry in a language the program has
//    wins ("C" or "POSIX" there asks for kSource); entries in other
//    languages are passed over.
// 4. When LANGUAGE names none of them, the locale decides: ja Japanese,
//    en English, es Spanish, pt (pt_BR and pt_PT alike) Brazilian
//    Portuguese, nl Dutch, C.* the program's own texts, anything else
//    English.
//
// A value is read as language[_territory][.codeset][@modifier]; the
// language part is compared without regard to case.
Language ChooseLanguage(const EnvironmentLookup& lookup);

// ChooseLanguage over the process's environment.
Language LanguageFromEnvironment();

// The name of a language's catalogue and of its folder under locale/:
// "ja", "en", "es", "pt_BR", "nl"; "" for kSource, which has none.
const char* CatalogueName(Language language);

}  // namespace pixolo::i18n
