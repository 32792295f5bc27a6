// The language choice, the .mo reader and the program's catalogues.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/image_converter.h"
#include "files/file_error.h"
#include "i18n/catalogue.h"
#include "i18n/language.h"
#include "i18n/plural_forms.h"
#include "i18n/translate.h"
#include "job/messages.h"
#include "resources/dialog_template.h"
#include "resources/dialog_tooltips.h"
#include "tests/test_support.h"

namespace {

using pixolo::i18n::Catalogue;
using pixolo::i18n::PluralForms;

// ---------------------------------------------------------------------------
// Which language

// The program's own texts, untranslated.
const std::string kSource;

struct ChoiceCase {
  std::map<std::string, std::string> environment;
  std::string expected;
};

class LanguageChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(LanguageChoice, FollowsTheEnvironment) {
  const ChoiceCase& c = GetParam();
  const std::string chosen = pixolo::i18n::ChooseLanguage(
      [&](const char* name) -> const char* {
        const auto found = c.environment.find(name);
        return found == c.environment.end() ? nullptr : found->second.c_str();
      },
      {"ja", "en", "es", "pt_BR", "nl"});
  EXPECT_EQ(chosen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, LanguageChoice,
    testing::Values(
        // The program's own texts: no locale, C, POSIX, C.UTF-8.
        ChoiceCase{{}, kSource}, ChoiceCase{{{"LANG", "C"}}, kSource},
        ChoiceCase{{{"LANG", "POSIX"}}, kSource},
        ChoiceCase{{{"LANG", "C.UTF-8"}}, kSource},
        ChoiceCase{{{"LANG", "C.utf8"}}, kSource},
        // One locale variable.
        ChoiceCase{{{"LANG", "ja_JP.UTF-8"}}, "ja"},
        ChoiceCase{{{"LANG", "ja_JP.eucJP"}}, "ja"},
        ChoiceCase{{{"LANG", "en_US.UTF-8"}}, "en"},
        ChoiceCase{{{"LANG", "es_ES.UTF-8"}}, "es"},
        ChoiceCase{{{"LANG", "es_AR"}}, "es"},
        ChoiceCase{{{"LANG", "pt_BR.UTF-8"}}, "pt_BR"},
        ChoiceCase{{{"LANG", "pt_PT.UTF-8"}}, "pt_BR"},
        ChoiceCase{{{"LANG", "pt"}}, "pt_BR"},
        ChoiceCase{{{"LANG", "nl_NL.UTF-8"}}, "nl"},
        ChoiceCase{{{"LANG", "nl_BE@euro"}}, "nl"},
        ChoiceCase{{{"LANG", "NL_nl"}}, "nl"},
        // Languages the program lacks get English.
        ChoiceCase{{{"LANG", "de_DE.UTF-8"}}, "en"},
        ChoiceCase{{{"LANG", "sr_RS@latin"}}, "en"},
        ChoiceCase{{{"LANG", "javanese"}}, "en"},
        // LC_ALL over LC_MESSAGES over LANG; empty values count as unset.
        ChoiceCase{{{"LC_ALL", "nl_NL.UTF-8"}, {"LC_MESSAGES", "es_ES"}, {"LANG", "ja_JP"}},
                   "nl"},
        ChoiceCase{{{"LC_MESSAGES", "es_ES"}, {"LANG", "ja_JP"}}, "es"},
        ChoiceCase{{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "pt_BR"}},
                   "pt_BR"},
        ChoiceCase{{{"LC_ALL", "C"}, {"LANG", "nl_NL.UTF-8"}}, kSource},
        // LANGUAGE first, its first entry in a language the program has.
        ChoiceCase{{{"LANGUAGE", "nl"}, {"LANG", "en_US.UTF-8"}}, "nl"},
        ChoiceCase{{{"LANGUAGE", "de:fr_FR:pt_BR:es"}, {"LANG", "en_US"}},
                   "pt_BR"},
        ChoiceCase{{{"LANGUAGE", "::es::"}, {"LANG", "nl_NL"}}, "es"},
        ChoiceCase{{{"LANGUAGE", "ja_JP.UTF-8"}, {"LANG", "nl_NL"}}, "ja"},
        ChoiceCase{{{"LANGUAGE", "C"}, {"LANG", "nl_NL"}}, kSource},
        ChoiceCase{{{"LANGUAGE", ""}, {"LANG", "nl_NL"}}, "nl"},
        // ... and when it names none of them, the locale decides.
        ChoiceCase{{{"LANGUAGE", "de:fr"}, {"LANG", "es_ES"}}, "es"},
        ChoiceCase{{{"LANGUAGE", "fr"}, {"LANG", "de_DE"}}, "en"},
        // Under the C locale, or none, LANGUAGE is not read; C.UTF-8 reads it.
        ChoiceCase{{{"LANGUAGE", "nl"}, {"LC_ALL", "C"}, {"LANG", "en_US"}}, kSource},
        ChoiceCase{{{"LANGUAGE", "nl"}, {"LANG", "POSIX"}}, kSource},
        ChoiceCase{{{"LANGUAGE", "nl"}}, kSource},
        ChoiceCase{{{"LANGUAGE", "ja"}, {"LANG", "C.UTF-8"}}, "ja"}));

TEST(LanguageChoice, PrefersTheSameTerritoryThenTheLanguageAloneThenAnyTerritory) {
  const std::vector<std::string> languages = {"pt_BR", "pt", "zh_CN", "zh_TW", "en"};
  const std::pair<const char*, const char*> cases[] = {
      {"pt_BR.UTF-8", "pt_BR"}, {"pt_PT", "pt"},  {"pt", "pt"},       {"zh_TW", "zh_TW"},
      {"zh_HK", "zh_CN"},       {"zh", "zh_CN"}, {"ZH_tw", "zh_TW"}, {"de_DE", "en"}};
  for (const auto& [locale, expected] : cases) {
    EXPECT_EQ(pixolo::i18n::ChooseLanguage(
                  [&](const char* name) { return std::string_view(name) == "LANG" ? locale : nullptr; },
                  languages),
              expected)
        << locale;
  }
}

TEST(LanguageChoice, OffersTheLanguagesOfTheCatalogues) {
  EXPECT_EQ(pixolo::i18n::ProgramLanguages(), (std::vector<std::string>{"ja", "en", "es", "pt_BR", "nl"}));
}

// ---------------------------------------------------------------------------
// Plural rules

TEST(PluralForms, EvaluatesRulesWithCPrecedence) {
  struct Case {
    const char* field;
    std::vector<std::pair<unsigned long, int>> forms;  // n, form
  };
  const Case cases[] = {
      {"nplurals=2; plural=(n != 1);", {{0, 1}, {1, 0}, {2, 1}, {100, 1}}},
      {"nplurals=2; plural=(n > 1);", {{0, 0}, {1, 0}, {2, 1}}},
      {"nplurals=1; plural=0;", {{0, 0}, {1, 0}, {7, 0}}},
      // Three forms by the last digits: && over ||, ?: nested to the right.
      {"nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && "
       "(n%100<10 || n%100>=20) ? 1 : 2);",
       {{1, 0}, {2, 1}, {4, 1}, {5, 2}, {11, 2}, {12, 2}, {21, 0}, {22, 1}, {111, 2}, {112, 2}}},
      {"nplurals=4; plural= n==1 ? 0 : n==2 ? 1 : n<=10 ? 2 : 3 ;",
       {{1, 0}, {2, 1}, {3, 2}, {10, 2}, {11, 3}}},
      {"nplurals=2; plural=!(n == 1);", {{1, 0}, {3, 1}}},
      {"nplurals=3; plural=n+1-2*1;", {{1, 0}, {2, 1}, {3, 2}}},
      // An index past the forms, or a division by zero, gives form 0.
      {"nplurals=2; plural=n;", {{1, 1}, {5, 0}}},
      {"nplurals=2; plural=1/(n-1);", {{1, 0}, {2, 1}}},
  };
  for (const Case& c : cases) {
    const std::optional<PluralForms> forms = PluralForms::Parse(c.field);
    ASSERT_TRUE(forms) << c.field;
    for (const auto& [n, form] : c.forms) EXPECT_EQ(forms->Choose(n), form) << c.field << " n=" << n;
  }
}

TEST(PluralForms, RefusesMalformedRules) {
  const std::string deep = "nplurals=2; plural=" + std::string(5000, '(') + "n" + std::string(5000, ')') + ";";
  const std::string bangs = "nplurals=2; plural=" + std::string(5000, '!') + "n;";
  for (const std::string& field :
       {std::string("plural=(n != 1);"), std::string("nplurals=2;"),
        std::string("nplurals=0; plural=0;"), std::string("nplurals=7; plural=0;"),
        std::string("nplurals=x; plural=0;"), std::string("nplurals=2; plural=(n != 1;"),
        std::string("nplurals=2; plural=n !=;"), std::string("nplurals=2; plural=n ? 1;"),
        std::string("nplurals=2; plural=m;"), std::string("nplurals=2; plural=;"), deep, bangs}) {
    EXPECT_FALSE(PluralForms::Parse(field)) << field.substr(0, 60);
  }
}

// ---------------------------------------------------------------------------
// The .mo reader

// Writes a .mo file as msgfmt does: header, the two tables, then the texts,
// originals sorted. No hash table.
std::vector<char> MakeMo(std::map<std::string, std::string> entries, bool bigEndian) {
  const uint32_t count = static_cast<uint32_t>(entries.size());
  const uint32_t originals = 28;
  const uint32_t translations = originals + 8 * count;
  std::vector<char> bytes(translations + 8 * count);
  auto put = [&](std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      const int shift = bigEndian ? 24 - 8 * i : 8 * i;
      bytes[at + i] = static_cast<char>((value >> shift) & 0xff);
    }
  };
  put(0, 0x950412de);
  put(4, 0);
  put(8, count);
  put(12, originals);
  put(16, translations);
  put(20, 0);
  put(24, 0);
  uint32_t i = 0;
  std::vector<std::pair<std::size_t, const std::string*>> texts;
  for (const auto& [original, translation] : entries) {
    texts.emplace_back(originals + 8 * i, &original);
    texts.emplace_back(translations + 8 * i, &translation);
    ++i;
  }
  for (const auto& [slot, text] : texts) {
    put(slot, static_cast<uint32_t>(text->size()));
    put(slot + 4, static_cast<uint32_t>(bytes.size()));
    bytes.insert(bytes.end(), text->begin(), text->end());
    bytes.push_back('\0');
  }
  return bytes;
}

const std::map<std::string, std::string> kEntries = {
    {"", "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; plural=(n > 1);\n"},
    {"ファイルが見つかりません", "Arquivo não encontrado"},
    {"しない", "Não"},
    {std::string("resize\x04") + "しない", "Nenhum"},
    {std::string("one file\0%s files", 17), std::string("um arquivo\0%s arquivos", 22)},
    {"untranslated", ""},
};

TEST(Catalogue, ReadsBothByteOrders) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    const std::optional<Catalogue> catalogue = Catalogue::Parse(MakeMo(kEntries, bigEndian));
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->size(), kEntries.size() - 1);
    EXPECT_STREQ(catalogue->Find("ファイルが見つかりません"), "Arquivo não encontrado");
    EXPECT_STREQ(catalogue->Find("しない"), "Não");
    EXPECT_STREQ(catalogue->Find("resize", "しない"), "Nenhum");
    EXPECT_EQ(catalogue->Find("other", "しない"), nullptr);
    EXPECT_EQ(catalogue->Find("ファイル"), nullptr);
    EXPECT_EQ(catalogue->Find("untranslated"), nullptr);
    EXPECT_EQ(catalogue->Find(""), nullptr);  // the header is no text
    // The plural rule comes from the header: Brazilian, n > 1.
    EXPECT_STREQ(catalogue->FindPlural("one file", 0), "um arquivo");
    EXPECT_STREQ(catalogue->FindPlural("one file", 1), "um arquivo");
    EXPECT_STREQ(catalogue->FindPlural("one file", 2), "%s arquivos");
    EXPECT_STREQ(catalogue->Find("one file"), "um arquivo");
  }
}

TEST(Catalogue, WithoutAPluralRuleUsesTheGermanicOne) {
  const std::optional<Catalogue> catalogue =
      Catalogue::Parse(MakeMo({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                               {std::string("a\0b", 3), std::string("one\0many", 8)}},
                              false));
  ASSERT_TRUE(catalogue);
  EXPECT_STREQ(catalogue->FindPlural("a", 0), "many");
  EXPECT_STREQ(catalogue->FindPlural("a", 1), "one");
  EXPECT_STREQ(catalogue->FindPlural("a", 2), "many");
}

TEST(Catalogue, RefusesEveryTruncation) {
  const std::vector<char> whole = MakeMo(kEntries, false);
  ASSERT_TRUE(Catalogue::Parse(whole));
  for (std::size_t size = 0; size < whole.size(); ++size) {
    EXPECT_FALSE(Catalogue::Parse(std::vector<char>(whole.begin(), whole.begin() + size))) << size;
  }
}

// Reads and writes the little-endian words of a .mo file.
uint32_t WordAt(const std::vector<char>& bytes, std::size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}
void SetWord(std::vector<char>& bytes, std::size_t at, uint32_t value) {
  std::memcpy(bytes.data() + at, &value, 4);
}

TEST(Catalogue, RefusesBrokenTables) {
  const std::vector<char> whole = MakeMo(kEntries, false);
  const uint32_t originals = WordAt(whole, 12);
  const uint32_t translations = WordAt(whole, 16);
  const uint32_t size = static_cast<uint32_t>(whole.size());
  struct Fault {
    const char* what;
    std::function<void(std::vector<char>&)> apply;
  };
  const Fault faults[] = {
      {"magic", [](auto& b) { SetWord(b, 0, 0x950412df); }},
      {"major revision 1", [](auto& b) { SetWord(b, 4, 0x00010000); }},
      {"count past the tables", [](auto& b) { SetWord(b, 8, 0xffffffff); }},
      {"original table past the end", [&](auto& b) { SetWord(b, 12, size - 8); }},
      {"translation table past the end", [&](auto& b) { SetWord(b, 16, 0xfffffff8); }},
      {"text offset past the end", [&](auto& b) { SetWord(b, originals + 12, size); }},
      {"text length past the end", [&](auto& b) { SetWord(b, translations + 8, size); }},
      {"text offset and length wrapping around",
       [&](auto& b) {
         SetWord(b, translations + 12, 0xfffffff0);
         SetWord(b, translations + 8, 0x20);
       }},
      {"no closing NUL",
       [&](auto& b) { b[WordAt(b, originals + 12) + WordAt(b, originals + 8)] = 'x'; }},
      {"originals out of order",
       [&](auto& b) {
         const uint64_t first = uint64_t{WordAt(b, originals + 8)} | uint64_t{WordAt(b, originals + 12)} << 32;
         const uint64_t second = uint64_t{WordAt(b, originals + 16)} | uint64_t{WordAt(b, originals + 20)} << 32;
         SetWord(b, originals + 8, static_cast<uint32_t>(second));
         SetWord(b, originals + 12, static_cast<uint32_t>(second >> 32));
         SetWord(b, originals + 16, static_cast<uint32_t>(first));
         SetWord(b, originals + 20, static_cast<uint32_t>(first >> 32));
       }},
  };
  for (const Fault& fault : faults) {
    std::vector<char> bytes = whole;
    fault.apply(bytes);
    EXPECT_FALSE(Catalogue::Parse(std::move(bytes))) << fault.what;
  }
}

TEST(Catalogue, SurvivesRandomDamage) {
  const std::vector<char> whole = MakeMo(kEntries, true);
  std::mt19937 random(14);
  for (int round = 0; round < 3000; ++round) {
    std::vector<char> bytes = whole;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<char>(random());
    const std::optional<Catalogue> catalogue = Catalogue::Parse(std::move(bytes));
    if (!catalogue) continue;
    // Whatever survived answers lookups without reading outside itself.
    for (const auto& [original, translation] : kEntries) {
      const char* found = catalogue->Find(original);
      if (found != nullptr) {
        EXPECT_LT(std::strlen(found), whole.size());
      }
      catalogue->FindPlural(original, static_cast<unsigned long>(round));
      catalogue->Find("resize", original);
    }
  }
}

TEST(Catalogue, LoadRefusesWhatIsNoCatalogue) {
  const pixolo::test::TempDir dir;
  EXPECT_FALSE(Catalogue::Load(dir.File("missing.mo")));
  EXPECT_FALSE(Catalogue::Load(dir.path().string()));  // a folder
  const std::string text = dir.File("text.mo");
  const std::string po = "msgid \"a\"\nmsgstr \"b\"\n";
  pixolo::test::WriteBytes(text, std::vector<uint8_t>(po.begin(), po.end()));
  EXPECT_FALSE(Catalogue::Load(text));
}

// ---------------------------------------------------------------------------
// The program's translation

// The job's texts for a file's refusal as the program writes them: the
// msgids. Read when the tests start, before any test loads a catalogue.
const std::vector<std::string> kFileMessages = [] {
  using pixolo::FileError;
  using pixolo::LoadError;
  std::vector<std::string> texts;
  for (const pixolo::ConversionResult result :
       {pixolo::ConversionResult(LoadError::kNotBmp), pixolo::ConversionResult(LoadError::kWidthNotMultipleOf4),
        pixolo::ConversionResult(LoadError::kWidthOver512), pixolo::ConversionResult(LoadError::kHeightOver212),
        pixolo::ConversionResult(LoadError::kHeightOver424), pixolo::ConversionResult(LoadError::kTooSmall),
        pixolo::ConversionResult(LoadError::kUnsupportedFormat), pixolo::ConversionResult(FileError::kNotFound),
        pixolo::ConversionResult(FileError::kCannotOpen), pixolo::ConversionResult(FileError::kNoMemory),
        pixolo::ConversionResult(FileError::kReadError), pixolo::ConversionResult(FileError::kCannotCreate)}) {
    texts.push_back(pixolo::job::Message(result));
  }
  return texts;
}();
const std::string& kFileNotFound = kFileMessages[7];
const std::string& kReadError = kFileMessages[10];

// Puts the program back to its own texts after each test.
class Translation : public testing::Test {
 protected:
  void TearDown() override { pixolo::i18n::Initialise(kSource); }

  static std::string WriteMo(const pixolo::test::TempDir& dir, const std::map<std::string, std::string>& entries) {
    const std::string path = dir.File("pixolo.mo");
    const std::vector<char> bytes = MakeMo(entries, false);
    pixolo::test::WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return path;
  }
};

TEST_F(Translation, WithoutACatalogueEveryTextIsItsOwn) {
  const pixolo::test::TempDir dir;
  for (const bool fromMissingFile : {false, true}) {
    if (fromMissingFile) {
      pixolo::i18n::InitialiseFromFile("nl", dir.File("missing.mo"));
      EXPECT_EQ(pixolo::i18n::CurrentLanguage(), "nl");
    } else {
      pixolo::i18n::Initialise(kSource);
    }
    const char* msgid = kFileNotFound.c_str();
    EXPECT_EQ(pixolo::i18n::Translate(msgid), msgid);  // the very same bytes
    EXPECT_EQ(pixolo::i18n::Translate(std::string(msgid)), msgid);
    EXPECT_EQ(pixolo::i18n::TranslateIn("resize", "しない"), std::string("しない"));
    EXPECT_STREQ(pixolo::i18n::TranslatePlural("one file", "%s files", 1), "one file");
    EXPECT_STREQ(pixolo::i18n::TranslatePlural("one file", "%s files", 0), "%s files");
  }
}

TEST_F(Translation, UsesTheCatalogueItIsGiven) {
  const pixolo::test::TempDir dir;
  pixolo::i18n::InitialiseFromFile("pt_BR", WriteMo(dir, kEntries));
  EXPECT_EQ(pixolo::i18n::CurrentLanguage(), "pt_BR");
  EXPECT_STREQ(pixolo::i18n::Translate(kFileNotFound.c_str()), "Arquivo não encontrado");
  EXPECT_EQ(pixolo::i18n::Translate(kFileNotFound), "Arquivo não encontrado");
  EXPECT_STREQ(pixolo::i18n::TranslateIn("resize", "しない"), "Nenhum");
  EXPECT_STREQ(pixolo::i18n::TranslatePlural("one file", "%s files", 5), "%s arquivos");
  // A text the catalogue lacks stays as it is.
  const char* missing = kReadError.c_str();
  EXPECT_EQ(pixolo::i18n::Translate(missing), missing);
}

TEST(Format, FillsTheBlanks) {
  using pixolo::i18n::Format;
  EXPECT_EQ(Format("unknown option '%s'", {"--x"}), "unknown option '--x'");
  EXPECT_EQ(Format("%s of %s", {"3", "10"}), "3 of 10");
  EXPECT_EQ(Format("%2$s 個中 %1$s 個", {"3", "10"}), "10 個中 3 個");
  EXPECT_EQ(Format("100%% %s", {"done"}), "100% done");
  EXPECT_EQ(Format("%s and %s", {"one"}), "one and ");
  EXPECT_EQ(Format("%d %q %", {"x"}), "%d %q %");
}

// ---------------------------------------------------------------------------
// The catalogues the build made, found beside the program

struct CatalogueCase {
  std::string language;
  const char* fileNotFound;
  const char* convertButton;
  const char* tryHelpStart;  // the start of an English-source text
};

class BuiltCatalogue : public testing::TestWithParam<CatalogueCase> {};

TEST_P(BuiltCatalogue, TranslatesMessagesDialogAndUsage) {
  const CatalogueCase& c = GetParam();
  const std::string path = pixolo::i18n::FindCatalogue(c.language);
  ASSERT_FALSE(path.empty()) << "no catalogue " << c.language << " under "
                             << pixolo::i18n::CatalogueFolders().front();
  const std::optional<Catalogue> catalogue = Catalogue::Load(path);
  ASSERT_TRUE(catalogue) << path;
  EXPECT_STREQ(catalogue->Find(kFileNotFound.c_str()), c.fileNotFound);
  EXPECT_STREQ(catalogue->Find("変換"), c.convertButton);
  const char* tryHelp = catalogue->Find("Try 'pixolo-convert --help' for more information.");
  ASSERT_NE(tryHelp, nullptr);
  EXPECT_TRUE(std::string(tryHelp).starts_with(c.tryHelpStart)) << tryHelp;
  // Every tooltip is there.
  for (const char* tooltip : {pixolo::resources::kInterlaceTooltip, pixolo::resources::kTilesTooltip,
                              pixolo::resources::kColourCountTooltip, pixolo::resources::kMethodDTooltip,
                              pixolo::resources::kResizeTooltip}) {
    EXPECT_NE(catalogue->Find(tooltip), nullptr) << tooltip;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, BuiltCatalogue,
    testing::Values(
        CatalogueCase{"ja", "ファイルが見つかりません", "変換", "詳しくは"},
        CatalogueCase{"en", "File not found", "Convert", "Try 'pixolo-convert --help'"},
        CatalogueCase{"es", "No se encuentra el archivo", "Convertir", "Pruebe"},
        CatalogueCase{"pt_BR", "Arquivo não encontrado", "Converter", "Experimente"},
        CatalogueCase{"nl", "Bestand niet gevonden", "Omzetten", "Probeer"}),
    [](const testing::TestParamInfo<CatalogueCase>& info) {
      return info.param.language;
    });

// Japanese stays exactly the program's own text: the ja catalogue gives every
// Japanese text back byte for byte.
TEST(BuiltCatalogue, JapaneseTextsStayByteIdentical) {
  const std::optional<Catalogue> catalogue = Catalogue::Load(pixolo::i18n::FindCatalogue("ja"));
  ASSERT_TRUE(catalogue);
  std::vector<const char*> texts = {
      pixolo::resources::kInterlaceTooltip, pixolo::resources::kForceWhiteTooltip,
      pixolo::resources::kIntermediateColoursTooltip, pixolo::resources::kTilesTooltip,
      pixolo::resources::kColourZeroBlackTooltip, pixolo::resources::kColourCountTooltip,
      pixolo::resources::kColourMakingTooltip, pixolo::resources::kMethodATooltip,
      pixolo::resources::kMethodBTooltip, pixolo::resources::kMethodCTooltip,
      pixolo::resources::kMethodDTooltip, pixolo::resources::kCheckBitmapTooltip,
      pixolo::resources::kResizeTooltip};
  for (const std::string& message : kFileMessages) texts.push_back(message.c_str());
  for (const auto& control : pixolo::resources::kDialogControls) {
    if (*control.text != '\0') texts.push_back(control.text);
  }
  for (const char* text : texts) {
    const char* found = catalogue->Find(text);
    // The method names A to D are not in the catalogues at all.
    if (found != nullptr) {
      EXPECT_STREQ(found, text);
    }
  }
}

}  // namespace
