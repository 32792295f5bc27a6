// Imported pictures through the job: the outputs are named from the
// picture's name without its extension, they are what converting the
// imported bitmap gives, and a picture that cannot be imported is reported
// with the import's code and leaves no output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/fitted_geometry.h"
#include "import/picture_decoder.h"
#include "job/convert_file.h"
#include "job/messages.h"
#include "job/output_paths.h"
#include "outputs/check_bitmap_writer.h"
#include "outputs/page_image_writer.h"
#include "tests/import/picture_fixtures.h"
#include "tests/test_support.h"
#include "tests/support/write_output.h"

namespace pixolo::job {
namespace {

using test::Bytes;
using test::NamesIn;
using test::ReadBytes;

const QRgb kColours[4] = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 60, 210),
                          qRgb(240, 240, 240)};

TEST(ImportedOutputPaths, NamedWithoutTheExtension) {
  struct Case {
    const char* entry;
    const char* outputDir;
    bool interlace;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"photo.jpeg", "", true, {"photo.S60", "photo.S61", "TEST_photo.bmp"}},
      {"pics/photo.jpeg ", "", false, {"pics/photo.S60", "pics/TEST_photo.bmp"}},
      {"pics/cat.BMP", "", true, {"pics/cat.S60", "pics/cat.S61", "pics/TEST_cat.bmp"}},
      {"my.pics/shot", "out", false, {"out/shot.S60", "out/TEST_shot.bmp"}},
      {"a/b.tar.png", "out/", false, {"out/b.tar.S60", "out/TEST_b.tar.bmp"}},
  };
  for (const ResizeMode mode : {ResizeMode::kFit, ResizeMode::kFill}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("\"") + c.entry + "\", mode " + std::to_string(static_cast<int>(mode)));
      ConversionOptions conversion;
      conversion.settings.interlace = c.interlace;
      conversion.resize = mode;
      OutputOptions options;
      options.checkBitmap = true;
      options.outputDir = c.outputDir;
      EXPECT_EQ(OutputPaths(c.entry, conversion, options), c.paths);
    }
  }
}

class ImportedJobTest : public ::testing::Test {
 protected:
  FileReport Convert(const std::string& name) {
    files.Assign({dir.File(name)});
    return converter.ConvertFile(files, 0, conversion, options);
  }

  test::TempDir dir;
  FileList files;
  ConversionOptions conversion;
  FileConverter converter;
  OutputOptions options;
};

// The job's outputs equal the writers' outputs for the bitmap that the
// import makes of the same file in this process, centred.
TEST_F(ImportedJobTest, WritesTheConvertedImportUnderThePictureName) {
  const Bytes jpeg = test::EncodeWithQt(test::QuadrantPicture(640, 480, kColours), "jpeg", 90);
  test::WriteBytes(dir.File("photo.jpeg"), jpeg);
  options.checkBitmap = true;
  for (const ResizeMode mode : {ResizeMode::kFit, ResizeMode::kFill}) {
    for (const int interlace : {1, 0}) {
      SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + (interlace ? " interlaced" : ""));
      conversion.settings.interlace = interlace;
      conversion.resize = mode;
      const FileReport report = Convert("photo.jpeg");
      ASSERT_TRUE(report.ok()) << Message(report);
      EXPECT_EQ(report.written, OutputPaths(dir.File("photo.jpeg"), conversion, options));
      EXPECT_EQ(converter.pool().count(), 0);

      const ImportedBitmap imported = DecodeAndFitPicture(jpeg.data(), jpeg.size(), mode, interlace);
      ASSERT_TRUE(imported.ok());
      const FittedPlacement centred = CentredPlacement(imported, interlace, kPageImageDotsPerByte);
      ASSERT_TRUE(converter.results()
                      .Convert(SourceFile{{}, imported.file.data(),
                                          static_cast<int32_t>(imported.file.size())},
                               conversion.settings, ScreenPlacement{centred.left, centred.top})
                      .ok());
      const std::string base = dir.File("by-hand");
      ASSERT_TRUE(test::WriteOutput(kPageImageWriter, converter.results(), base).ok());
      ASSERT_TRUE(test::WriteOutput(kCheckBitmapWriter, converter.results(), base).ok());
      EXPECT_EQ(ReadBytes(dir.File("photo.S60")), ReadBytes(base + ".S60"));
      if (interlace) {
        EXPECT_EQ(ReadBytes(dir.File("photo.S61")), ReadBytes(base + ".S61"));
      }
      EXPECT_EQ(ReadBytes(dir.File("TEST_photo.bmp")), ReadBytes(dir.File("TEST_by-hand.bmp")));
    }
  }
}

// Each refusal is one code with its text, and nothing is written.
TEST_F(ImportedJobTest, RefusalsWriteNothing) {
  test::WriteBytes(dir.File("notes.png"), Bytes{'n', 'o', 't', 'e', 's', '\n'});
  test::WriteBytes(dir.File("big.png"), test::MakeOneColourPng(30000, 30000));
  const Bytes png = test::EncodeWithQt(test::QuadrantPicture(64, 48, kColours), "png");
  test::WriteBytes(dir.File("small.png"), png);
  const std::vector<std::string> before = NamesIn(dir.path());
  struct Case {
    const char* name;
    ResizeMode mode;
    const char* text;
  };
  const Case cases[] = {
      {"notes.png", ResizeMode::kFit, "画像を読み込めません"},
      {"big.png", ResizeMode::kFill, "画像が大きすぎます"},
      {"missing.png", ResizeMode::kFit, "ファイルが見つかりません"},
      // Without import only bitmap files are taken, as ever.
      {"small.png", ResizeMode::kNone, "ＢＭＰファイルを指定して下さい"},
  };
  options.checkBitmap = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    conversion.resize = c.mode;
    const FileReport report = Convert(c.name);
    EXPECT_FALSE(report.ok());
    EXPECT_EQ(Message(report), c.text);
    EXPECT_TRUE(report.written.empty());
    EXPECT_EQ(converter.pool().count(), 0);
    EXPECT_EQ(NamesIn(dir.path()), before);
  }
}

}  // namespace
}  // namespace pixolo::job
