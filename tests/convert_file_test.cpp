// One list entry converted and written by the job: what it writes, what it
// reports, and what it leaves when an output cannot be written.
#include "job/convert_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "job/messages.h"
#include "outputs/check_bitmap_writer.h"
#include "outputs/page_image_writer.h"
#include "tests/test_support.h"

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
    return ConvertFile(worker, files, 0, options, [&] {
      ++convertedCalls;
      namesWhenConverted = NamesIn(dir.path());
    });
  }

  test::TempDir dir;
  FileList files;
  ConversionSettings settings;
  Worker worker{files, settings};
  OutputOptions options;
  int convertedCalls = 0;
  std::vector<std::string> namesWhenConverted;
};

TEST_F(ConvertFileTest, WritesWhatTheWritersMakeAndListsIt) {
  const FileReport report = Convert(dir.File("pic.bmp"));
  ASSERT_TRUE(report.ok()) << Message(report);
  EXPECT_EQ(report.written, OutputPaths(dir.File("pic.bmp"), settings, options));
  EXPECT_EQ(report.written, (std::vector<std::string>{dir.File("pic.S60"), dir.File("pic.S61"),
                                                      dir.File("TEST_pic.bmp")}));
  EXPECT_EQ(worker.pool.count(), 0);
  // The hook ran once, after the conversion and before any output was staged.
  EXPECT_EQ(convertedCalls, 1);
  EXPECT_EQ(namesWhenConverted, std::vector<std::string>{"pic.bmp"});

  // The same conversion written by the writers themselves.
  const std::string base = dir.File("by-hand");
  ASSERT_TRUE(WriteOutput(PageImageWriter(), *worker.converter, base).ok());
  ASSERT_TRUE(WriteOutput(CheckBitmapWriter(), *worker.converter, base).ok());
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
  EXPECT_EQ(worker.pool.count(), 0);
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"pic.bmp", "wide.bmp"}));
}

// An output that cannot be written ends the file with its path and reason.
// What was written before it stays, and no later output is made; a writer's
// files are listed only when all of them are in place.
TEST_F(ConvertFileTest, OutputInTheWayEndsTheFile) {
  struct Case {
    const char* inTheWay;
    std::vector<std::string> written;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"pic.S60", {}, {"pic.S60", "pic.bmp"}},
      {"pic.S61", {}, {"pic.S60", "pic.S61", "pic.bmp"}},
      {"TEST_pic.bmp", {"pic.S60", "pic.S61"}, {"TEST_pic.bmp", "pic.S60", "pic.S61", "pic.bmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inTheWay);
    for (const char* name : {"pic.S60", "pic.S61", "TEST_pic.bmp"}) fs::remove_all(dir.File(name));
    fs::create_directory(dir.File(c.inTheWay));

    const FileReport report = Convert(dir.File("pic.bmp"));
    EXPECT_TRUE(report.conversion.ok());
    EXPECT_EQ(report.output.error, FileError::kCannotCreate);
    EXPECT_EQ(report.output.path, dir.File(c.inTheWay));
    EXPECT_EQ(report.output.systemError, EISDIR);
    std::vector<std::string> written;
    for (const std::string& name : c.written) written.push_back(dir.File(name));
    EXPECT_EQ(report.written, written);
    EXPECT_EQ(NamesIn(dir.path()), c.names);
    EXPECT_TRUE(fs::is_directory(dir.File(c.inTheWay)));
  }
}

}  // namespace
}  // namespace pixolo::job
