// End-to-end runs of pixolo-convert: the names of the files it reads and
// writes (blanks, Japanese, leading dashes, trailing blanks, names quoted on
// their line), symbolic links, and outputs that would clash with each other
// or with an input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"

namespace pixolo {
namespace {

using test::CliTest;
using test::NamesIn;
using test::ReadBytes;
using test::RunConvert;
using test::RunResult;
using test::WriteBytes;

namespace fs = std::filesystem;

// An output of the name of a symbolic link replaces the link: the file it
// leads to keeps its bytes.
TEST_F(CliTest, OutputThatIsASymbolicLinkReplacesTheLink) {
  fs::create_directory(dir.path() / "pics");
  Picture("pics/a.bmp");
  WriteBytes(dir.File("notes.txt"), {'h', 'i', '\n'});
  fs::create_symlink("../notes.txt", dir.path() / "pics/a.S60");
  const RunResult run = RunConvert(dir, {"pics/a.bmp"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::is_symlink(dir.path() / "pics/a.S60"));
  ExpectPageImage("pics/a.S60");
  EXPECT_EQ(ReadBytes(dir.File("notes.txt")), (std::vector<uint8_t>{'h', 'i', '\n'}));
}

// Names with blanks, Japanese names and names that look like options: each
// file's outputs go beside it under its own name.
TEST_F(CliTest, UnusualNamesGetTheirOutputsBesideThem) {
  fs::create_directory(dir.path() / "my pictures");
  fs::create_directory(dir.path() / "写真 フォルダ");
  const std::vector<std::string> sources = {"my pictures/cat picture.bmp", "写真 フォルダ/猫の絵.bmp",
                                            "-pic.bmp", "--help.bmp", "写真 フォルダ/-o.BMP"};
  for (const std::string& source : sources) Picture(source);

  std::vector<std::string> args = {"--check-bitmap", "yes", "--"};
  args.insert(args.end(), sources.begin(), sources.end());
  const RunResult run = RunConvert(dir, args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.OutLines(),
            (std::vector<std::string>{
                "my pictures/cat picture.bmp -> my pictures/cat picture.S60 "
                "my pictures/cat picture.S61 my pictures/TEST_cat picture.bmp",
                "写真 フォルダ/猫の絵.bmp -> 写真 フォルダ/猫の絵.S60 写真 フォルダ/猫の絵.S61 "
                "写真 フォルダ/TEST_猫の絵.bmp",
                "-pic.bmp -> -pic.S60 -pic.S61 TEST_-pic.bmp",
                "--help.bmp -> --help.S60 --help.S61 TEST_--help.bmp",
                "写真 フォルダ/-o.BMP -> 写真 フォルダ/-o.S60 写真 フォルダ/-o.S61 "
                "写真 フォルダ/TEST_-o.bmp",
                "終了しました"}));
  for (const char* page : {"my pictures/cat picture.S60", "my pictures/cat picture.S61",
                           "写真 フォルダ/猫の絵.S60", "写真 フォルダ/猫の絵.S61", "-pic.S60",
                           "-pic.S61", "--help.S60", "--help.S61", "写真 フォルダ/-o.S60",
                           "写真 フォルダ/-o.S61"}) {
    ExpectPageImage(page);
  }
  EXPECT_EQ(NamesIn(dir.path() / "写真 フォルダ"),
            (std::vector<std::string>{"-o.BMP", "-o.S60", "-o.S61", "TEST_-o.bmp",
                                      "TEST_猫の絵.bmp", "猫の絵.S60", "猫の絵.S61", "猫の絵.bmp"}));
}

// The loader reads a name without the blanks at its end, and the outputs are
// named after the file it read.
TEST_F(CliTest, NameWithTrailingBlanksGivesTheOutputsOfTheFileRead) {
  Picture("pic.bmp");
  const RunResult run = RunConvert(dir, {"--check-bitmap", "yes", "pic.bmp \t"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The tab is quoted, as in every name shown on a line.
  EXPECT_EQ(run.OutLines(),
            (std::vector<std::string>{"'pic.bmp '$'\\t' -> pic.S60 pic.S61 TEST_pic.bmp",
                                      "終了しました"}));
  EXPECT_EQ(NamesIn(dir.path()),
            (std::vector<std::string>{"TEST_pic.bmp", "pic.S60", "pic.S61", "pic.bmp"}));
}

// A run that stopped at a usage error before converting anything.
void ExpectUsageError(const RunResult& run, const std::string& error) {
  SCOPED_TRACE(error);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "pixolo-convert: " + error + "\nTry 'pixolo-convert --help' for more information.\n");
}

// Outputs that cannot be written as asked stop the run before any file is
// converted: a missing or wrong output folder, or two files that would write
// the same path, however each is spelt.
TEST_F(CliTest, OutputProblemsAreUsageErrorsBeforeAnythingIsConverted) {
  fs::create_directory(dir.path() / "d1");
  fs::create_directory(dir.path() / "d2");
  fs::create_directory(dir.path() / "out");
  fs::create_directory_symlink("d1", dir.path() / "alias");
  for (const char* name : {"a.bmp", "a.BMP", "d1/x.bmp", "d2/x.bmp"}) Picture(name);
  WriteBytes(dir.File("notes.txt"), {'h', 'i'});
  const std::vector<std::string> before = NamesIn(dir.path());
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"-o", "missing", "a.bmp"}, "option '--output-dir': 'missing' does not exist"},
      {{"--output-dir=notes.txt", "a.bmp"}, "option '--output-dir': 'notes.txt' is not a folder"},
      {{"-o", "out", "d1/x.bmp", "d2/x.bmp"},
       "'d1/x.bmp' and 'd2/x.bmp' would both write 'out/x.S60'"},
      {{"-oout/", "a.bmp", "d1/x.bmp", "--check-bitmap=yes", "d2/x.bmp"},
       "'d1/x.bmp' and 'd2/x.bmp' would both write 'out/x.S60'"},
      {{"./a.bmp", "a.bmp"}, "'./a.bmp' and 'a.bmp' would both write 'a.S60'"},
      {{"a.bmp", "d1/../a.bmp"}, "'a.bmp' and 'd1/../a.bmp' would both write 'd1/../a.S60'"},
      {{"--interlace=off", "a.bmp", dir.File("a.bmp")},
       "'a.bmp' and '" + dir.File("a.bmp") + "' would both write '" + dir.File("a.S60") + "'"},
      {{"a.bmp", "a.BMP"}, "'a.bmp' and 'a.BMP' would both write 'a.S60'"},
      {{"d1/x.bmp", "alias/x.bmp"}, "'d1/x.bmp' and 'alias/x.bmp' would both write 'alias/x.S60'"},
      {{"a.bmp", "d1/x.bmp", "-j2", "a.bmp"}, "'a.bmp' is given twice"},
  };
  for (const Case& c : cases) ExpectUsageError(RunConvert(dir, c.args), c.error);
  EXPECT_EQ(NamesIn(dir.path()), before);
  EXPECT_EQ(NamesIn(dir.path() / "out"), std::vector<std::string>{});

  // The same names apart: converted.
  const RunResult apart = RunConvert(dir, {"-o", "out", "--check-bitmap=yes", "d1/x.bmp", "a.bmp"});
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_EQ(NamesIn(dir.path() / "out"),
            (std::vector<std::string>{"TEST_a.bmp", "TEST_x.bmp", "a.S60", "a.S61", "x.S60",
                                      "x.S61"}));
}

// With -k a conflict fails the later file in its place in the list, and
// every other file is converted and counted.
TEST_F(CliTest, KeepGoingConvertsTheFirstOfCollidingFilesAndFailsTheLater) {
  Picture("a.bmp", 16, 8);
  Picture("a.BMP", 24, 8);
  Picture("b.bmp");
  Picture("s.S60");
  struct Case {
    std::vector<std::string> args;
    std::string err;
    std::vector<std::string> out;
    std::vector<std::string> names;  // the folder afterwards
  };
  const std::vector<std::string> inputs = {"a.BMP", "a.bmp", "b.bmp", "s.S60"};
  const auto with = [&](std::vector<std::string> outputs) {
    outputs.insert(outputs.end(), inputs.begin(), inputs.end());
    std::sort(outputs.begin(), outputs.end());
    return outputs;
  };
  const Case cases[] = {
      {{"-k", "a.bmp", "a.BMP", "b.bmp"},
       "a.BMP: 'a.bmp' and 'a.BMP' would both write 'a.S60'\n",
       {"a.bmp -> a.S60 a.S61", "b.bmp -> b.S60 b.S61", "3 個のファイルのうち 1 個が失敗しました"},
       with({"a.S60", "a.S61", "b.S60", "b.S61"})},
      {{"-k", "-j2", "a.BMP", "b.bmp", "a.bmp"},
       "a.bmp: 'a.BMP' and 'a.bmp' would both write 'a.S60'\n",
       {"a.BMP -> a.S60 a.S61", "b.bmp -> b.S60 b.S61", "3 個のファイルのうち 1 個が失敗しました"},
       with({"a.S60", "a.S61", "b.S60", "b.S61"})},
      {{"-k", "b.bmp", "s.S60", "b.bmp", "a.bmp"},
       "s.S60: 's.S60' would write over itself\nb.bmp: 'b.bmp' is given twice\n",
       {"b.bmp -> b.S60 b.S61", "a.bmp -> a.S60 a.S61", "4 個のファイルのうち 2 個が失敗しました"},
       with({"a.S60", "a.S61", "b.S60", "b.S61"})},
      {{"-k", "s.S60"}, "s.S60: 's.S60' would write over itself\n", {"1 個のファイルのうち 1 個が失敗しました"}, with({})},
  };
  const std::vector<uint8_t> self = ReadBytes(dir.File("s.S60"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    for (const char* name : {"a.S60", "a.S61", "b.S60", "b.S61"}) fs::remove(dir.path() / name);
    const RunResult run = RunConvert(dir, c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.OutLines(), c.out);
    EXPECT_EQ(NamesIn(dir.path()), c.names);
    EXPECT_EQ(ReadBytes(dir.File("s.S60")), self);
  }
  // The first of the pair wrote a.S60: the page of the 16-dot-wide a.bmp.
  RunConvert(dir, {"a.bmp"});
  const std::vector<uint8_t> fromFirst = ReadBytes(dir.File("a.S60"));
  RunConvert(dir, {"-k", "a.bmp", "a.BMP"});
  EXPECT_EQ(ReadBytes(dir.File("a.S60")), fromFirst);
}

// An output that is one of the inputs, under its own name or through a
// link or an output folder, stops the run before any file is converted,
// naming both; neither the input nor the file a link names changes.
TEST_F(CliTest, AnOutputThatIsAnInputIsAUsageError) {
  fs::create_directory(dir.path() / "d1");
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "TEST_c.bmp", "pic.S60", "d1/a.S60"}) {
    Picture(name);
  }
  fs::create_symlink("c.bmp", dir.path() / "a.S60");
  fs::create_hard_link(dir.path() / "c.bmp", dir.path() / "b.S61");
  const std::vector<std::string> before = NamesIn(dir.path());
  const std::vector<uint8_t> input = ReadBytes(dir.File("c.bmp"));
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--check-bitmap=yes", "c.bmp", "TEST_c.bmp"},
       "'c.bmp' would write 'TEST_c.bmp', which is the input 'TEST_c.bmp'"},
      {{"pic.S60"}, "'pic.S60' would write over itself"},
      {{"--resize=fit", "pic.S60"}, "'pic.S60' would write over itself"},
      {{"a.bmp", "c.bmp"}, "'a.bmp' would write 'a.S60', which is the input 'c.bmp'"},
      {{"c.bmp", "b.bmp"}, "'b.bmp' would write 'b.S61', which is the input 'c.bmp'"},
      {{"-o", "d1", "a.bmp", "d1/a.S60"},
       "'a.bmp' would write 'd1/a.S60', which is the input 'd1/a.S60'"},
      {{"d1/../c.bmp", "--check-bitmap=yes", "./TEST_c.bmp"},
       "'d1/../c.bmp' would write 'd1/../TEST_c.bmp', which is the input './TEST_c.bmp'"},
  };
  for (const Case& c : cases) ExpectUsageError(RunConvert(dir, c.args), c.error);
  EXPECT_EQ(NamesIn(dir.path()), before);
  EXPECT_EQ(NamesIn(dir.path() / "d1"), std::vector<std::string>{"a.S60"});
  EXPECT_EQ(ReadBytes(dir.File("c.bmp")), input);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "a.S60"));
}

// A file name that would break its line (a newline, an escape sequence,
// bytes that are not UTF-8) is quoted wherever the program shows it, so one
// file is always one line.
TEST_F(CliTest, FileNamesThatWouldBreakALineAreQuoted) {
  const std::string name = "new\nline\xff.bmp";
  Picture(name);
  const RunResult run = RunConvert(dir, {name, "missing\x1b.bmp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "'new'$'\\n''line'$'\\377''.bmp' -> 'new'$'\\n''line'$'\\377''.S60' "
                     "'new'$'\\n''line'$'\\377''.S61'\n"
                     "ファイルが見つかりません\n");
  EXPECT_EQ(run.err.substr(0, run.err.find(':')), "'missing'$'\\033''.bmp'");
}

}  // namespace
}  // namespace pixolo
