#include "i18n/language.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "text/ascii.h"

namespace pixolo::i18n {

namespace {

bool IsCOrPosix(std::string_view name) { return name == "C" || name == "POSIX"; }

// "language" and "language_territory" of a value, lower case, without its
// codeset and modifier.
struct LocaleName {
  std::string language;
  std::string territory;  // "" when there is none
};

LocaleName Split(std::string_view value) {
  value = value.substr(0, value.find_first_of(".@"));
  const std::size_t underscore = value.find('_');
  if (underscore == std::string_view::npos) return {AsciiLower(value), ""};
  return {AsciiLower(value.substr(0, underscore)), AsciiLower(value.substr(underscore + 1))};
}

// The language that a locale or LANGUAGE entry names among `languages`: ""
// for C and POSIX, nothing when it names none of them.
std::optional<std::string> Match(std::string_view value, const std::vector<std::string>& languages) {
  if (IsCOrPosix(value.substr(0, value.find_first_of(".@")))) return std::string();
  const LocaleName wanted = Split(value);
  if (wanted.language.empty()) return std::nullopt;
  const std::string* sameLanguage = nullptr;
  const std::string* otherTerritory = nullptr;
  for (const std::string& language : languages) {
    const LocaleName have = Split(language);
    if (have.language != wanted.language) continue;
    if (have.territory == wanted.territory) return language;
    if (have.territory.empty()) {
      if (sameLanguage == nullptr) sameLanguage = &language;
    } else if (otherTerritory == nullptr) {
      otherTerritory = &language;
    }
  }
  if (sameLanguage != nullptr) return *sameLanguage;
  if (otherTerritory != nullptr) return *otherTerritory;
  return std::nullopt;
}

}  // namespace

const std::vector<std::string>& ProgramLanguages() {
  static const std::vector<std::string> languages = [] {
    std::vector<std::string> list;
    std::string_view names = PIXOLO_LANGUAGES;  // "ja,en,es,pt_BR,nl"
    while (!names.empty()) {
      const std::size_t comma = names.find(',');
      if (comma != 0) list.emplace_back(names.substr(0, comma));
      if (comma == std::string_view::npos) break;
      names.remove_prefix(comma + 1);
    }
    return list;
  }();
  return languages;
}

std::string ChooseLanguage(const EnvironmentLookup& lookup, const std::vector<std::string>& languages) {
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = lookup(name);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  if (locale.empty() || IsCOrPosix(locale)) return {};

  if (const char* value = lookup("LANGUAGE"); value != nullptr) {
    std::string_view list = value;
    while (!list.empty()) {
      const std::size_t colon = list.find(':');
      const std::string_view entry = list.substr(0, colon);
      if (!entry.empty()) {
        if (std::optional<std::string> language = Match(entry, languages)) return *language;
      }
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }

  return Match(locale, languages).value_or(kFallbackLanguage);
}

std::string LanguageFromEnvironment() {
  return ChooseLanguage([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

}  // namespace pixolo::i18n
