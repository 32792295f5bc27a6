#include "i18n/translate.h"

#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>

#include "files/program_folder.h"
#include "i18n/catalogue.h"

namespace pixolo::i18n {

namespace {

constexpr char kDomain[] = "pixolo";

// The catalogue in use, read by Translate from any thread. Every catalogue
// ever loaded stays alive to the end, so a text handed out stays valid
// when a later Initialise (in tests) replaces the catalogue.
std::atomic<const Catalogue*> current{nullptr};
std::mutex loadedMutex;  // guards Loaded() and currentLanguage
std::string currentLanguage;
std::deque<Catalogue>& Loaded() {
  static std::deque<Catalogue> loaded;
  return loaded;
}

void Use(const std::string& language, std::optional<Catalogue> catalogue) {
  const std::lock_guard<std::mutex> lock(loadedMutex);
  const Catalogue* loaded = nullptr;
  if (catalogue) {
    Loaded().push_back(std::move(*catalogue));
    loaded = &Loaded().back();
  }
  current.store(loaded, std::memory_order_release);
  currentLanguage = language;
}

// The translation of `msgid` in the catalogue in use; nullptr when there is
// no catalogue or it has none.
const char* Lookup(std::string_view msgid) {
  const Catalogue* catalogue = current.load(std::memory_order_acquire);
  return catalogue != nullptr ? catalogue->Find(msgid) : nullptr;
}

}  // namespace

std::string Initialise() {
  std::string language = LanguageFromEnvironment();
  Initialise(language);
  return language;
}

void Initialise(const std::string& language) {
  const std::string path = FindCatalogue(language);
  Use(language, path.empty() ? std::nullopt : Catalogue::Load(path));
}

void InitialiseFromFile(const std::string& language, const std::string& path) {
  Use(language, Catalogue::Load(path));
}

std::string CurrentLanguage() {
  const std::lock_guard<std::mutex> lock(loadedMutex);
  return currentLanguage;
}

std::vector<std::string> CatalogueFolders() {
  std::vector<std::string> folders;
  if (const std::string program = ProgramFolder(); !program.empty()) {
    folders.push_back(program + "/../locale");
    folders.push_back(program + "/" PIXOLO_LOCALEDIR_FROM_BINDIR);
  }
  folders.push_back(PIXOLO_INSTALLED_LOCALEDIR);
  return folders;
}

std::string FindCatalogue(const std::string& language) {
  // A name that could leave the folder is no language.
  if (language.empty() || language.find('/') != std::string::npos || language.starts_with('.')) return {};
  for (const std::string& folder : CatalogueFolders()) {
    std::string path = folder + "/" + language + "/LC_MESSAGES/" + kDomain + ".mo";
    if (access(path.c_str(), R_OK) == 0) return path;
  }
  return {};
}

const char* Translate(const char* msgid) {
  const char* translation = Lookup(msgid);
  return translation != nullptr ? translation : msgid;
}

std::string Translate(const std::string& msgid) {
  const char* translation = Lookup(msgid);
  return translation != nullptr ? std::string(translation) : msgid;
}

const char* TranslateIn(const char* context, const char* msgid) {
  const Catalogue* catalogue = current.load(std::memory_order_acquire);
  if (catalogue == nullptr) return msgid;
  const char* translation = catalogue->Find(context, msgid);
  return translation != nullptr ? translation : msgid;
}

const char* TranslatePlural(const char* msgid, const char* plural, unsigned long n) {
  if (const Catalogue* catalogue = current.load(std::memory_order_acquire)) {
    if (const char* translation = catalogue->FindPlural(msgid, n)) return translation;
  }
  return n == 1 ? msgid : plural;
}

std::string Format(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string text;
  text.reserve(format.size());
  std::size_t next = 0;  // the argument an unnumbered %s takes
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      text += format[i];
      continue;
    }
    std::size_t index;
    std::size_t end;  // the position of the conversion's 's'
    if (format[i + 1] == '%') {
      text += '%';
      ++i;
      continue;
    } else if (format[i + 1] == 's') {
      index = next++;
      end = i + 1;
    } else if (i + 3 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '9' &&
               format[i + 2] == '$' && format[i + 3] == 's') {
      index = static_cast<std::size_t>(format[i + 1] - '1');
      end = i + 3;
    } else {
      text += format[i];
      continue;
    }
    if (index < args.size()) text += args.begin()[index];
    i = end;
  }
  return text;
}

}  // namespace pixolo::i18n
