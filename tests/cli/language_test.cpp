// End-to-end runs of pixolo-convert in the user's language: its messages,
// outcome lines, help, usage errors and progress line under each locale.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"

namespace pixolo {
namespace {

using test::CliTest;
using test::Columns;
using test::kCLocale;
using test::Locale;
using test::Output;
using test::RunConvert;
using test::RunResult;
using test::RunWithErrorsOn;
using test::WriteBytes;

// The per-file message and the outcome line of a missing file, of a picture
// too wide, of one that cannot be imported, of a batch that converted every
// file and of one that kept going past a failure, in the language the
// environment chooses. The program's
// own Japanese comes byte for byte under ja and under the C locale.
TEST_F(CliTest, MessagesAndOutcomeInTheEnvironmentsLanguage) {
  Picture("a.bmp");
  Picture("b.bmp");
  Picture("wide.bmp", 600, 8);
  WriteBytes(dir.File("notes.png"), {'n', 'o', 't', 'e', 's'});
  struct Case {
    Locale locale;
    std::string notFound;    // the message of a missing file
    std::string tooWide;     // of a picture 600 dots wide
    std::string unreadable;  // of a picture the import cannot read
    std::string finished;    // the outcome of a batch that converted every file
    std::string oneOfTwo;    // of one that kept going: 1 of 2 files failed
  };
  const std::string japanese[] = {"ファイルが見つかりません", "横幅が５１２を超えています",
                                  "画像を読み込めません", "終了しました",
                                  "2 個のファイルのうち 1 個が失敗しました"};
  const std::string english[] = {"File not found", "The width exceeds 512", "Cannot read the picture",
                                 "Finished", "1 of 2 files failed"};
  const std::string dutch[] = {"Bestand niet gevonden", "De breedte is groter dan 512",
                               "Kan de afbeelding niet lezen", "Klaar",
                               "1 van de 2 bestanden is mislukt"};
  const std::string spanish[] = {"No se encuentra el archivo", "El ancho supera 512",
                                 "No se puede leer la imagen", "Terminado", "Falló 1 de 2 archivos"};
  const auto in = [](const Locale& locale, const std::string (&texts)[5]) {
    return Case{locale, texts[0], texts[1], texts[2], texts[3], texts[4]};
  };
  const Case cases[] = {
      in({"LANG=en_US.UTF-8"}, english),
      in({"LANG=es_ES.UTF-8"}, spanish),
      {{"LANG=pt_BR.UTF-8"}, "Arquivo não encontrado", "A largura passa de 512",
       "Não é possível ler a imagem", "Concluído", "1 de 2 arquivos falhou"},
      in({"LANG=nl_NL.UTF-8"}, dutch),
      in({"LANG=ja_JP.UTF-8"}, japanese),
      in({"LANG=C.UTF-8"}, japanese),
      in({"LANG=de_DE.UTF-8"}, english),
      // No locale at all, and C, which LANGUAGE does not change.
      in({}, japanese),
      in({"LANGUAGE=nl", "LC_ALL=C"}, japanese),
      // LANGUAGE's first language that has a catalogue wins over the locale.
      in({"LANGUAGE=de:nl:es", "LANG=en_US.UTF-8"}, dutch),
      in({"LANGUAGE=", "LANG=es_ES.UTF-8"}, spanish),
      // LC_ALL over LC_MESSAGES over LANG.
      in({"LC_ALL=es_ES.UTF-8", "LC_MESSAGES=nl_NL.UTF-8", "LANG=ja_JP.UTF-8"}, spanish),
      in({"LC_MESSAGES=nl_NL.UTF-8", "LANG=ja_JP.UTF-8"}, dutch),
  };
  const auto run = [&](const Locale& locale, const std::vector<std::string>& args) {
    return RunConvert(dir, args, std::chrono::seconds(60), Output::kCaught, locale);
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& variable : c.locale) shown += variable + " ";
    SCOPED_TRACE(shown.empty() ? "no locale" : shown);

    const RunResult missing = run(c.locale, {"missing.bmp"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "missing.bmp: " + c.notFound + "\n");
    EXPECT_EQ(missing.out, c.notFound + "\n");

    const RunResult wide = run(c.locale, {"wide.bmp"});
    EXPECT_EQ(wide.status, 1);
    EXPECT_EQ(wide.err, "wide.bmp: " + c.tooWide + "\n");
    EXPECT_EQ(wide.out, c.tooWide + "\n");

    const RunResult unreadable = run(c.locale, {"--resize", "fit", "notes.png"});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.err, "notes.png: " + c.unreadable + "\n");
    EXPECT_EQ(unreadable.out, c.unreadable + "\n");

    const RunResult batch = run(c.locale, {"a.bmp", "b.bmp"});
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.OutLines(), (std::vector<std::string>{"a.bmp -> a.S60 a.S61",
                                                          "b.bmp -> b.S60 b.S61", c.finished}));

    const RunResult keptGoing = run(c.locale, {"-k", "missing.bmp", "a.bmp"});
    EXPECT_EQ(keptGoing.status, 1);
    EXPECT_EQ(keptGoing.OutLines(), (std::vector<std::string>{"a.bmp -> a.S60 a.S61", c.oneOfTwo}));
  }
}

// --help is English under the C locale, as the program writes it, and in
// the user's language otherwise; every line fits 80 columns in each.
TEST_F(CliTest, HelpInTheEnvironmentsLanguage) {
  struct Case {
    Locale locale;
    std::string start;    // the first line
    std::string outcome;  // how it names the outcome of a batch
  };
  const Case cases[] = {
      {kCLocale, "Usage: pixolo-convert [options] FILE...\n", "\"終了しました\" (finished)"},
      {{}, "Usage: pixolo-convert [options] FILE...\n", "\"終了しました\" (finished)"},
      {{"LANG=en_GB.UTF-8"}, "Usage: pixolo-convert [options] FILE...\n", "\"Finished\""},
      {{"LANG=de_DE.UTF-8"}, "Usage: pixolo-convert [options] FILE...\n", "\"Finished\""},
      {{"LANG=ja_JP.UTF-8"}, "使い方: pixolo-convert [オプション] FILE...\n", "「終了しました」"},
      {{"LANG=es_ES.UTF-8"}, "Uso: pixolo-convert [opciones] FILE...\n", "\"Terminado\""},
      {{"LANG=pt_BR.UTF-8"}, "Uso: pixolo-convert [opções] FILE...\n", "\"Concluído\""},
      {{"LANG=nl_NL.UTF-8"}, "Gebruik: pixolo-convert [opties] FILE...\n", "\"Klaar\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const RunResult run =
        RunConvert(dir, {"--help"}, std::chrono::seconds(60), Output::kCaught, c.locale);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with(c.start)) << run.out;
    EXPECT_NE(run.out.find(c.outcome), std::string::npos) << run.out;
    // Every option is named as it is typed.
    for (const char* option : {"--interlace on|off", "--method A|B|C|D", "--resize none|fit|fill",
                               "-k, --keep-going",
                               "--progress yes|no|auto", "-V, --version"}) {
      EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
    for (const std::string& line : run.OutLines()) EXPECT_LE(Columns(line), 80) << line;
  }
}

// Usage errors, getopt_long's refusals among them, and the line after them:
// English under the C locale, the user's language otherwise.
TEST_F(CliTest, UsageErrorsInTheEnvironmentsLanguage) {
  Picture("a.bmp");
  struct Case {
    Locale locale;
    std::vector<std::string> args;
    std::string err;
  };
  const std::string tryHelp = "Try 'pixolo-convert --help' for more information.\n";
  const Case cases[] = {
      {kCLocale, {"--colours", "1", "a.bmp"},
       "pixolo-convert: --colours takes a number from 2 to 16, not '1'\n" + tryHelp},
      {{"LANG=C.UTF-8"}, {"--inter=on", "a.bmp"},
       "pixolo-convert: option '--inter' is ambiguous; it could be '--interlace' or "
       "'--intermediate'\n" + tryHelp},
      {kCLocale, {}, "pixolo-convert: ファイルを指定して下さい\n" + tryHelp},
      {{"LANG=en_US.UTF-8"}, {}, "pixolo-convert: Please specify the files\n" + tryHelp},
      {{"LANG=ja_JP.UTF-8"}, {"--colours", "1", "a.bmp"},
       "pixolo-convert: --colours には 2 から 16 までの数を指定します（'1' は使えません）\n"
       "詳しくは 'pixolo-convert --help' を見てください。\n"},
      {{"LANG=es_ES.UTF-8"}, {"--c=3", "a.bmp"},
       "pixolo-convert: la opción '--c' es ambigua; puede ser '--colours', '--colour0-black' o "
       "'--check-bitmap'\n"
       "Pruebe 'pixolo-convert --help' para más información.\n"},
      {{"LANG=pt_BR.UTF-8"}, {"-x", "a.bmp"},
       "pixolo-convert: opção desconhecida '-x'\n"
       "Experimente 'pixolo-convert --help' para mais informações.\n"},
      {{"LANG=nl_NL.UTF-8"}, {"-o", "missing", "a.bmp"},
       "pixolo-convert: optie '--output-dir': 'missing' bestaat niet\n"
       "Probeer 'pixolo-convert --help' voor meer informatie.\n"},
      {{"LANG=nl_NL.UTF-8"}, {"--resize", "stretch", "a.bmp"},
       "pixolo-convert: --resize accepteert none, fit of fill, niet 'stretch'\n"
       "Probeer 'pixolo-convert --help' voor meer informatie.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const RunResult run = RunConvert(dir, c.args, std::chrono::seconds(60), Output::kCaught, c.locale);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

// The progress line's words in the user's language; on a narrow terminal
// its head is cut between characters, never inside one.
TEST_F(CliTest, ProgressLineInTheEnvironmentsLanguage) {
  Picture("a.bmp");
  Picture("wide.bmp", 600, 8);
  Picture("c.bmp");
  struct Case {
    Locale locale;
    unsigned short columns;
    std::string line;  // the line drawn after the failure, up to the time left's end
  };
  const Case cases[] = {
      {{"LANG=es_ES.UTF-8"}, 40, "\r2/3  quedan 0:0"},
      {{"LANG=ja_JP.UTF-8"}, 40, "\r2/3  残り 0:0"},
      // The last column stays free. 13 columns: "2/3  残り 0:0" fills them
      // and leaves no room for the name.
      {{"LANG=ja_JP.UTF-8"}, 14, "\r2/3  残り 0:0\033[K"},
      // 7 columns: "り" would take the eighth and ninth, so the head ends
      // after "残", not inside "り" as a cut by bytes would.
      {{"LANG=ja_JP.UTF-8"}, 8, "\r2/3  残\033[K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const RunResult run = RunWithErrorsOn(dir, {"a.bmp", "wide.bmp", "c.bmp"}, true, c.columns, c.locale);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace pixolo
