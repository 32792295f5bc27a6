// One list entry converted and written by the job: what it writes, what it
// reports, and what it leaves when an output cannot be written.
#include "job/convert_file.h"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "job/messages.h"
#include "outputs/check_bitmap_writer.h"
#include "outputs/page_image_writer.h"
#include "tests/test_support.h"
#include "tests/support/write_output.h"

namespace pixolo::job {
namespace {

namespace fs = std::filesystem;
using test::NamesIn;
using test::ReadBytes;

class ConvertFileTest : public ::testing::Test {
 protected:
  ConvertFileTest() {
    Picture("pic.bmp", 40, 16);
    options.checkBitmap = true;
  }
  void Picture(const std::string& name, int width, int height) {
    test::WriteBytes(dir.File(name), test::MakeBmp(width, height, [](int x, int y) {
                       return test::Rgb{static_cast<uint8_t>(6 * x), static_cast<uint8_t>(15 * y),
                                        static_cast<uint8_t>(x ^ y)};
                     }));
  }
  FileReport Convert(const std::string& entry) {
    files.Assign({entry});
    return converter.ConvertFile(files, 0, conversion, options, [&] {
      ++convertedCalls;
      namesWhenConverted = NamesIn(dir.path());
    });
  }

  test::TempDir dir;
  FileList files;
  ConversionOptions conversion;
  ConversionSettings& settings = conversion.settings;
  FileConverter converter;
  OutputOptions options;
  int convertedCalls = 0;
  std::vector<std::string> namesWhenConverted;
};

TEST_F(ConvertFileTest, WritesWhatTheWritersMakeAndListsIt) {
  const FileReport report = Convert(dir.File("pic.bmp"));
  ASSERT_TRUE(report.ok()) << Message(report);
  EXPECT_EQ(report.written, OutputPaths(dir.File("pic.bmp"), conversion, options));
  EXPECT_EQ(report.written, (std::vector<std::string>{dir.File("pic.S60"), dir.File("pic.S61"),
                                                      dir.File("TEST_pic.bmp")}));
  EXPECT_EQ(converter.pool().count(), 0);
  // The hook ran once, after the conversion and before any output was staged.
  EXPECT_EQ(convertedCalls, 1);
  EXPECT_EQ(namesWhenConverted, std::vector<std::string>{"pic.bmp"});

  // The same conversion written by the writers themselves.
  const std::string base = dir.File("by-hand");
  ASSERT_TRUE(test::WriteOutput(kPageImageWriter, converter.results(), base).ok());
  ASSERT_TRUE(test::WriteOutput(kCheckBitmapWriter, converter.results(), base).ok());
  EXPECT_EQ(ReadBytes(dir.File("pic.S60")), ReadBytes(base + ".S60"));
  EXPECT_EQ(ReadBytes(dir.File("pic.S61")), ReadBytes(base + ".S61"));
  EXPECT_EQ(ReadBytes(dir.File("TEST_pic.bmp")), ReadBytes(dir.File("TEST_by-hand.bmp")));
}

TEST_F(ConvertFileTest, RefusedSourceWritesNothing) {
  Picture("wide.bmp", 600, 8);
  const FileReport report = Convert(dir.File("wide.bmp"));
  EXPECT_EQ(report.conversion, LoadError::kWidthOver512);
  EXPECT_TRUE(report.output.ok());
  EXPECT_TRUE(report.written.empty());
  EXPECT_EQ(convertedCalls, 0);
  EXPECT_EQ(converter.pool().count(), 0);
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"pic.bmp", "wide.bmp"}));
}

// An earlier complete set of outputs, each file with bytes of its own, that
// a failed file must leave exactly as it was.
class EarlierOutputsTest : public ConvertFileTest {
 protected:
  static constexpr const char* kOutputs[] = {"TEST_pic.bmp", "pic.S60", "pic.S61", "pic.S70",
                                             "pic.S71"};

  EarlierOutputsTest() { settings.colourCount = 16; }

  void WriteEarlierSet(const std::string& except = "") {
    for (const char* name : kOutputs) {
      if (name != except) test::WriteBytes(dir.File(name), Earlier(name));
    }
  }
  static std::vector<uint8_t> Earlier(const std::string& name) {
    return std::vector<uint8_t>(name.begin(), name.end());
  }
  void ExpectEarlierSet(const std::string& except = "") {
    for (const char* name : kOutputs) {
      if (name != except) {
        EXPECT_EQ(ReadBytes(dir.File(name)), Earlier(name)) << name;
      }
    }
    std::vector<std::string> names = {"TEST_pic.bmp", "pic.S60", "pic.S61", "pic.S70", "pic.S71",
                                      "pic.bmp"};
    EXPECT_EQ(NamesIn(dir.path()), names);  // nothing new, no temporary
  }
};

// An output that cannot be staged ends the file with its path and reason,
// and no output of the file changes: the ones staged before it are dropped
// and the ones after it are never made.
TEST_F(EarlierOutputsTest, OutputInTheWayLeavesEveryOutputAsItWas) {
  for (const char* inTheWay : {"pic.S60", "pic.S61", "pic.S71", "TEST_pic.bmp"}) {
    SCOPED_TRACE(inTheWay);
    for (const char* name : kOutputs) fs::remove_all(dir.File(name));
    WriteEarlierSet(inTheWay);
    fs::create_directory(dir.File(inTheWay));

    const FileReport report = Convert(dir.File("pic.bmp"));
    EXPECT_TRUE(report.conversion.ok());
    EXPECT_EQ(report.output.error, FileError::kCannotCreate);
    EXPECT_EQ(report.output.path, dir.File(inTheWay));
    EXPECT_EQ(report.output.systemError, EISDIR);
    EXPECT_EQ(report.written, std::vector<std::string>{});
    ExpectEarlierSet(inTheWay);
    EXPECT_TRUE(fs::is_directory(dir.File(inTheWay)));
  }
}

// The disk fills up while the outputs are staged (a child process may not
// make files longer than the limit): nothing fits, or the GRAPHIC 5 pages
// fit and the first GRAPHIC 6 page does not.
TEST_F(EarlierOutputsTest, FullDiskLeavesEveryOutputAsItWas) {
  for (const rlim_t limit : {rlim_t{0}, rlim_t{40000}}) {
    SCOPED_TRACE(limit);
    WriteEarlierSet();
    const test::ChildOutcome outcome = test::RunInChild([&](std::string& reply) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit fileSize{limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return 3;
      const FileReport report = Convert(dir.File("pic.bmp"));
      reply = report.output.path + " " + std::to_string(report.output.systemError) + " " +
              std::to_string(report.written.size());
      return 0;
    });
    ASSERT_TRUE(outcome.exitedNormally);
    ASSERT_EQ(outcome.exitCode, 0);
    const char* failed = limit == 0 ? "pic.S60" : "pic.S70";
    EXPECT_EQ(outcome.text, dir.File(failed) + " " + std::to_string(EFBIG) + " 0");
    ExpectEarlierSet();
  }
}

// The same conversion without a fault replaces the whole set.
TEST_F(EarlierOutputsTest, SuccessReplacesTheWholeSet) {
  WriteEarlierSet();
  const FileReport report = Convert(dir.File("pic.bmp"));
  ASSERT_TRUE(report.ok()) << Message(report);
  EXPECT_EQ(report.written.size(), 5u);
  for (const char* name : kOutputs) EXPECT_NE(ReadBytes(dir.File(name)), Earlier(name)) << name;
}

}  // namespace
}  // namespace pixolo::job
