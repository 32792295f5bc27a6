// The terminal converter's command line, argument list by argument list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cli/options.h"

namespace pixolo::cli {
namespace {

using Action = CommandLine::Action;

// Every field of the options, by name, so that an option that sets the wrong
// field shows as two differences.
std::map<std::string, std::string> Fields(const BatchOptions& o) {
  const ConversionSettings& s = o.conversion.settings;
  const char* const kProgress[] = {"auto", "yes", "no"};
  const char* const kResize[] = {"none", "fit", "fill"};
  return {
      {"interlace", std::to_string(static_cast<int>(s.interlace))},
      {"colours", std::to_string(s.colourCount)},
      {"colour0-black", std::to_string(static_cast<int>(s.colourZeroBlack))},
      {"force-white", std::to_string(static_cast<int>(s.forceWhite))},
      {"intermediate", std::to_string(static_cast<int>(s.intermediateColours))},
      {"tiles", std::to_string(static_cast<int>(s.tiles))},
      {"method", std::to_string(static_cast<int>(s.paletteMode))},
      {"check-bitmap", std::to_string(static_cast<int>(o.output.checkBitmap))},
      {"output-dir", o.output.outputDir},
      {"jobs", std::to_string(o.jobs)},
      {"keep-going", std::to_string(static_cast<int>(o.keepGoing))},
      {"progress", kProgress[static_cast<int>(o.progress)]},
      {"resize", kResize[static_cast<int>(o.conversion.resize)]},
  };
}

struct Case {
  std::vector<std::string> args;
  // Fields that differ from the defaults, as Fields names and shows them.
  std::map<std::string, std::string> changed = {};
  std::vector<std::string> files = {"a.bmp"};
  std::string error = "";  // the usage error, "" for none
  Action action = Action::kConvert;
};

const Case kCases[] = {
    {.args = {"a.bmp"}},
    // Each option with each form of its values.
    {.args = {"--interlace", "off", "a.bmp"}, .changed = {{"interlace", "0"}}},
    {.args = {"--interlace=OFF", "a.bmp"}, .changed = {{"interlace", "0"}}},
    {.args = {"--interlace", "False", "a.bmp"}, .changed = {{"interlace", "0"}}},
    {.args = {"--interlace=0", "a.bmp"}, .changed = {{"interlace", "0"}}},
    {.args = {"--interlace", "0", "--interlace", "ON", "a.bmp"}},
    {.args = {"--interlace=0", "--interlace=true", "a.bmp"}},
    {.args = {"--interlace=0", "--interlace=1", "a.bmp"}},
    {.args = {"--colours", "2", "a.bmp"}, .changed = {{"colours", "2"}}},
    {.args = {"--colours=16", "a.bmp"}, .changed = {{"colours", "16"}}},
    {.args = {"--colors", "7", "a.bmp"}, .changed = {{"colours", "7"}}},
    {.args = {"--colour0-black", "no", "a.bmp"}, .changed = {{"colour0-black", "0"}}},
    {.args = {"--color0-black=FALSE", "a.bmp"}, .changed = {{"colour0-black", "0"}}},
    {.args = {"--colour0-black=0", "--colour0-black=Yes", "a.bmp"}},
    {.args = {"--force-white", "yes", "a.bmp"}, .changed = {{"force-white", "1"}}},
    {.args = {"--force-white=TRUE", "a.bmp"}, .changed = {{"force-white", "1"}}},
    {.args = {"--force-white=1", "--force-white=nO", "a.bmp"}},
    {.args = {"--intermediate", "1", "a.bmp"}, .changed = {{"intermediate", "1"}}},
    {.args = {"--tiles=YES", "a.bmp"}, .changed = {{"tiles", "1"}}},
    {.args = {"--check-bitmap", "true", "a.bmp"}, .changed = {{"check-bitmap", "1"}}},
    {.args = {"--method", "b", "a.bmp"}, .changed = {{"method", "1"}}},
    {.args = {"--method=C", "a.bmp"}, .changed = {{"method", "2"}}},
    {.args = {"--method", "d", "a.bmp"}, .changed = {{"method", "3"}}},
    {.args = {"-o", "out", "a.bmp"}, .changed = {{"output-dir", "out"}}},
    {.args = {"-oout", "a.bmp"}, .changed = {{"output-dir", "out"}}},
    {.args = {"--output-dir=my out", "a.bmp"}, .changed = {{"output-dir", "my out"}}},
    {.args = {"--output-dir", "-x", "a.bmp"}, .changed = {{"output-dir", "-x"}}},
    {.args = {"-j", "3", "a.bmp"}, .changed = {{"jobs", "3"}}},
    {.args = {"-j256", "a.bmp"}, .changed = {{"jobs", "256"}}},
    {.args = {"--jobs=1", "a.bmp"}, .changed = {{"jobs", "1"}}},
    {.args = {"-k", "a.bmp"}, .changed = {{"keep-going", "1"}}},
    {.args = {"--keep-going", "a.bmp"}, .changed = {{"keep-going", "1"}}},
    {.args = {"--progress", "no", "a.bmp"}, .changed = {{"progress", "no"}}},
    {.args = {"--progress=Yes", "a.bmp"}, .changed = {{"progress", "yes"}}},
    {.args = {"--progress=0", "--progress=AUTO", "a.bmp"}},
    {.args = {"--resize", "fit", "a.jpg"}, .changed = {{"resize", "fit"}}, .files = {"a.jpg"}},
    {.args = {"--resize=FILL", "a.bmp"}, .changed = {{"resize", "fill"}}},
    {.args = {"--re", "Fit", "a.bmp"}, .changed = {{"resize", "fit"}}},
    {.args = {"--resize=fill", "--resize", "None", "a.bmp"}},
    // Short options together, the last with its value glued or following.
    {.args = {"-kj2", "a.bmp"}, .changed = {{"keep-going", "1"}, {"jobs", "2"}}},
    {.args = {"-ko", "out", "a.bmp"}, .changed = {{"keep-going", "1"}, {"output-dir", "out"}}},
    // Unique beginnings of long options.
    {.args = {"--interl", "off", "a.bmp"}, .changed = {{"interlace", "0"}}},
    {.args = {"--interm=yes", "a.bmp"}, .changed = {{"intermediate", "1"}}},
    {.args = {"--colour0", "no", "a.bmp"}, .changed = {{"colour0-black", "0"}}},
    {.args = {"--f", "yes", "--ti", "yes", "--ch", "yes", "--m", "B", "a.bmp"},
     .changed = {{"force-white", "1"}, {"tiles", "1"}, {"check-bitmap", "1"}, {"method", "1"}}},
    {.args = {"--out", "out", "--j", "4", "--k", "--p", "no", "a.bmp"},
     .changed = {{"output-dir", "out"}, {"jobs", "4"}, {"keep-going", "1"}, {"progress", "no"}}},
    // Files and options mixed, in order; "--" and "-" are no options.
    {.args = {"b.bmp", "--tiles", "yes", "a.bmp", "-", "--", "-c.bmp", "--tiles", ""},
     .changed = {{"tiles", "1"}},
     .files = {"b.bmp", "a.bmp", "-", "-c.bmp", "--tiles", ""}},
    {.args = {"--", "--tiles", "yes"}, .files = {"--tiles", "yes"}},
    // Help and version win over whatever follows them.
    {.args = {"-h", "--bogus"}, .files = {}, .action = Action::kHelp},
    {.args = {"a.bmp", "--help"}, .files = {}, .action = Action::kHelp},
    {.args = {"--he"}, .files = {}, .action = Action::kHelp},
    {.args = {"-V"}, .files = {}, .action = Action::kVersion},
    {.args = {"--vers", "a.bmp"}, .files = {}, .action = Action::kVersion},
    // Usage errors: each names the option.
    {.args = {}, .files = {}, .error = "ファイルを指定して下さい"},
    {.args = {"--colours", "3"}, .files = {}, .error = "ファイルを指定して下さい"},
    {.args = {"a.bmp", "--tiles"}, .error = "option '--tiles' needs a value"},
    {.args = {"a.bmp", "--ti"}, .error = "option '--tiles' needs a value"},
    {.args = {"a.bmp", "-o"}, .error = "option '-o' needs a value"},
    {.args = {"a.bmp", "-kj"}, .error = "option '-j' needs a value"},
    {.args = {"-o", "", "a.bmp"}, .error = "option '-o' needs a folder"},
    {.args = {"--output-dir=", "a.bmp"}, .error = "option '--output-dir' needs a folder"},
    {.args = {"--bogus", "a.bmp"}, .error = "unknown option '--bogus'"},
    {.args = {"--bogus=1", "a.bmp"}, .error = "unknown option '--bogus'"},
    {.args = {"-x.bmp"}, .error = "unknown option '-x'"},
    // getopt_long stops inside "-xk"; the next parse starts afresh.
    {.args = {"-xk", "a.bmp"}, .error = "unknown option '-x'"},
    {.args = {"-k", "a.bmp"}, .changed = {{"keep-going", "1"}}},
    {.args = {"--help=yes"}, .error = "option '--help' takes no value"},
    {.args = {"--keep=1", "a.bmp"}, .error = "option '--keep-going' takes no value"},
    {.args = {"--inter", "on", "a.bmp"},
     .error = "option '--inter' is ambiguous; it could be '--interlace' or '--intermediate'"},
    {.args = {"--c=2", "a.bmp"},
     .error = "option '--c' is ambiguous; it could be '--colours', '--colour0-black' or "
              "'--check-bitmap'"},
    {.args = {"--colours", "1", "a.bmp"},
     .error = "--colours takes a number from 2 to 16, not '1'"},
    {.args = {"--colors=17", "a.bmp"}, .error = "--colors takes a number from 2 to 16, not '17'"},
    {.args = {"--colours", "4x", "a.bmp"},
     .error = "--colours takes a number from 2 to 16, not '4x'"},
    {.args = {"--colours=", "a.bmp"}, .error = "--colours takes a number from 2 to 16, not ''"},
    {.args = {"--colours", "-3", "a.bmp"},
     .error = "--colours takes a number from 2 to 16, not '-3'"},
    {.args = {"-j0", "a.bmp"}, .error = "-j takes a number from 1 to 256, not '0'"},
    {.args = {"--jobs", "257", "a.bmp"}, .error = "--jobs takes a number from 1 to 256, not '257'"},
    {.args = {"--jobs", "1000", "a.bmp"},
     .error = "--jobs takes a number from 1 to 256, not '1000'"},
    {.args = {"--interlace", "yes", "a.bmp"}, .error = "--interlace takes on or off, not 'yes'"},
    {.args = {"--tiles", "on", "a.bmp"}, .error = "--tiles takes yes or no, not 'on'"},
    {.args = {"--colour0-black", "2", "a.bmp"},
     .error = "--colour0-black takes yes or no, not '2'"},
    {.args = {"--force-white", "y", "a.bmp"}, .error = "--force-white takes yes or no, not 'y'"},
    {.args = {"--intermediate=", "a.bmp"}, .error = "--intermediate takes yes or no, not ''"},
    {.args = {"--check-bitmap", "maybe", "a.bmp"},
     .error = "--check-bitmap takes yes or no, not 'maybe'"},
    {.args = {"--method", "F", "a.bmp"}, .error = "--method takes A, B, C, D or E, not 'F'"},
    {.args = {"--method=AB", "a.bmp"}, .error = "--method takes A, B, C, D or E, not 'AB'"},
    {.args = {"--progress", "sometimes", "a.bmp"},
     .error = "--progress takes yes, no or auto, not 'sometimes'"},
    {.args = {"--resize", "stretch", "a.bmp"},
     .error = "--resize takes none, fit or fill, not 'stretch'"},
    {.args = {"--res=", "a.bmp"}, .error = "--resize takes none, fit or fill, not ''"},
    {.args = {"a.bmp", "--resize"}, .error = "option '--resize' needs a value"},
};

std::string Shown(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += " '" + arg + "'";
  return text.empty() ? "(nothing)" : text;
}

TEST(CommandLineTest, EveryOptionValueFormAndError) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(Shown(c.args));
    const CommandLine line = ParseCommandLine(c.args);
    if (!c.error.empty()) {
      EXPECT_EQ(line.action, Action::kUsageError);
      EXPECT_EQ(line.error, c.error);
      continue;
    }
    EXPECT_EQ(line.action, c.action) << line.error;
    if (c.action != Action::kConvert) continue;
    std::map<std::string, std::string> expected = Fields(BatchOptions{});
    for (const auto& [field, value] : c.changed) {
      ASSERT_TRUE(expected.contains(field)) << field;
      expected[field] = value;
    }
    EXPECT_EQ(Fields(line.options), expected);
    EXPECT_EQ(line.files, c.files);
  }
}

// Files and options mix even when the environment asks getopt for POSIX
// order, which would end the options at the first file.
TEST(CommandLineTest, OptionsAfterFilesWhateverPosixlyCorrectSays) {
  ASSERT_EQ(::setenv("POSIXLY_CORRECT", "1", 1), 0);
  const CommandLine line = ParseCommandLine({"a.bmp", "--tiles", "yes", "b.bmp"});
  ::unsetenv("POSIXLY_CORRECT");
  EXPECT_EQ(line.action, Action::kConvert) << line.error;
  EXPECT_EQ(static_cast<int>(line.options.conversion.settings.tiles), 1);
  EXPECT_EQ(line.files, (std::vector<std::string>{"a.bmp", "b.bmp"}));
}

}  // namespace
}  // namespace pixolo::cli
