#include "i18n/language.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace pixolo::i18n {

namespace {

bool IsCOrPosix(std::string_view name) { return name == "C" || name == "POSIX"; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The language that a locale or LANGUAGE entry names, when the program has
// it.
std::optional<Language> KnownLanguage(std::string_view value) {
  const std::size_t end = value.find_first_of("_.@");
  const std::string_view language = value.substr(0, end);
  if (IsCOrPosix(language)) return Language::kSource;

  std::string lower;
  for (char c : language) lower += Lower(c);
  if (lower == "ja") return Language::kJapanese;
  if (lower == "en") return Language::kEnglish;
  if (lower == "es") return Language::kSpanish;
  if (lower == "pt") return Language::kBrazilianPortuguese;
  if (lower == "nl") return Language::kDutch;
  return std::nullopt;
}

}  // namespace

Language ChooseLanguage(const EnvironmentLookup& lookup) {
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = lookup(name);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  if (locale.empty() || IsCOrPosix(locale)) return Language::kSource;

  if (const char* value = lookup("LANGUAGE"); value != nullptr) {
    std::string_view list = value;
    while (!list.empty()) {
      const std::size_t colon = list.find(':');
      const std::string_view entry = list.substr(0, colon);
      if (!entry.empty()) {
        if (const std::optional<Language> language = KnownLanguage(entry)) return *language;
      }
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }

  return KnownLanguage(locale).value_or(Language::kEnglish);
}

Language LanguageFromEnvironment() {
  return ChooseLanguage([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

const char* CatalogueName(Language language) {
  switch (language) {
    case Language::kSource:
      return "";
    case Language::kJapanese:
      return "ja";
    case Language::kEnglish:
      return "en";
    case Language::kSpanish:
      return "es";
    case Language::kBrazilianPortuguese:
      return "pt_BR";
    case Language::kDutch:
      return "nl";
  }
  return "";
}

}  // namespace pixolo::i18n
