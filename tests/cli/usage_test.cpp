// End-to-end runs of pixolo-convert: its options, their usage errors, --help
// and --version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"

namespace pixolo {
namespace {

using test::CliTest;
using test::NamesIn;
using test::RunConvert;
using test::RunResult;

TEST_F(CliTest, DoubleDashEndsTheOptions) {
  Picture("-x.bmp");
  const RunResult run = RunConvert(dir, {"--colours", "2", "--", "-x.bmp"});
  EXPECT_EQ(run.status, 0) << run.err;
  ExpectPageImage("-x.S60");
  ExpectPageImage("-x.S61");
}

TEST_F(CliTest, UsageErrorsConvertNothing) {
  Picture("a.bmp");
  const std::vector<std::string> cases[] = {
      {},
      {"--"},
      {"--colours", "2"},
      {"--colours", "1", "a.bmp"},
      {"--colours", "17", "a.bmp"},
      {"--colours", "4x", "a.bmp"},
      {"--colours=", "a.bmp"},
      {"--interlace", "yes", "a.bmp"},
      {"--tiles", "on", "a.bmp"},
      {"--method", "F", "a.bmp"},
      {"--method", "AB", "a.bmp"},
      {"--check-bitmap", "maybe", "a.bmp"},
      {"--bogus", "a.bmp"},
      {"-x.bmp"},
      {"a.bmp", "-pic.bmp"},
      {"a.bmp", "--tiles"},
      {"a.bmp", "-o"},
      {"-j", "0", "a.bmp"},
      {"--jobs=257", "a.bmp"},
      {"-jx", "a.bmp"},
      {"a.bmp", "-j"},
  };
  for (const auto& args : cases) {
    const RunResult run = RunConvert(dir, args);
    const std::string shown = args.empty() ? "(none)" : args[0] + " " + args.back();
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_NE(run.err, "") << shown;
  }
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.bmp"});
}

TEST_F(CliTest, HelpListsEveryOptionAndTheExitStatus) {
  const RunResult run = RunConvert(dir, {"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* text :
       {"--interlace on|off", "--colours N", "--colour0-black yes|no", "--force-white yes|no",
        "--intermediate yes|no", "--tiles yes|no", "--method A|B|C|D", "--check-bitmap yes|no",
        "-o, --output-dir DIR", "--colors", "--color0-black", "--progress yes|no|auto",
        "-k, --keep-going", "-h, --help", "-V, --version", "Exit status: 0"}) {
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
  }
  const RunResult version = RunConvert(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("pixolo-convert ", 0), 0u);
}

}  // namespace
}  // namespace pixolo
