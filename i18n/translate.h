// The program's language and its translations, for both faces and the job
// layer. Plain C++: the terminal converter uses it without Qt.
//
// Start-up, once, before any thread starts:
//
//   pixolo::i18n::Initialise();   // the language of LANGUAGE, LC_ALL, ...
//
// Then, from any thread, where a text is shown:
//
//   std::fputs(pixolo::i18n::Translate(HelpText()), stdout);
//   PrintLine(stderr, name + ": " + pixolo::i18n::Translate(result.message));
//
// A text is looked up by its source text, the msgid: Japanese for the
// messages and the dialog, English for --help and the usage errors. Without
// a translation the source text itself comes back, so the program's own
// texts are shown exactly when no catalogue is found or none is wanted.
// Mark every such text where it is written, with N_ (i18n/marker.h) or as
// the literal argument of one of the functions below, so that xgettext
// finds it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/language.h"

namespace pixolo::i18n {

// Chooses the language from the environment (LanguageFromEnvironment) and
// loads its catalogue. Returns the language.
std::string Initialise();
// Uses `language` (a catalogue name, or "" for the program's own texts) and
// loads its catalogue from the program's catalogue folders. Without a
// catalogue, every text stays untranslated.
void Initialise(const std::string& language);
// Uses `language` with the catalogue at `path` (a .mo file); a file that
// cannot be read or is broken leaves every text untranslated.
void InitialiseFromFile(const std::string& language, const std::string& path);

// The language chosen by the last Initialise; "" before any.
std::string CurrentLanguage();

// The folders that may hold catalogues, in the order they are tried: beside
// the program in its build tree (<build>/locale), then where it is installed
// (<prefix>/share/locale), both found from the program's own path, then the
// folder of the configured installation. A catalogue lies at
// <folder>/<language>/LC_MESSAGES/pixolo.mo.
std::vector<std::string> CatalogueFolders();
// The first catalogue of `language` found in CatalogueFolders(); "" when
// there is none, or for the program's own texts.
std::string FindCatalogue(const std::string& language);

// The translation of `msgid`, or msgid itself when there is none. The
// returned text lives for the whole program.
const char* Translate(const char* msgid);
std::string Translate(const std::string& msgid);
// The same for a text marked NC_(context, msgid).
const char* TranslateIn(const char* context, const char* msgid);
// The text for the number n: singular or plural by the catalogue's rule,
// or, untranslated, msgid when n is 1 and plural otherwise.
const char* TranslatePlural(const char* msgid, const char* plural, unsigned long n);

// Puts `args` into a translated text: "%s" takes the next argument, "%1$s"
// to "%9$s" a numbered one (so a translation may reorder them), "%%" is a
// percent sign. Numbers are passed already written out (std::to_string).
// Anything else is copied unchanged; a missing argument reads as "".
std::string Format(std::string_view format, std::initializer_list<std::string_view> args);

}  // namespace pixolo::i18n
