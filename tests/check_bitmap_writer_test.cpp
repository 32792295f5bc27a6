#include "outputs/check_bitmap_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/image_converter.h"
#include "files/file_error.h"
#include "files/scratch_pool.h"
#include "tests/test_support.h"
#include "tests/support/write_output.h"

namespace pixolo {
namespace {

using test::BmpHeader;
using test::GetUint32;
using test::MakeBmp;
using test::PutUint32;
using test::ReadBytes;
using test::Rgb;
using test::WriteBytes;

TEST(CheckBitmapPathTest, PutsTestInFrontOfTheNameAfterTheLastSlash) {
  struct Case {
    const char* base;
    const char* path;
  };
  const Case cases[] = {
      {"pics/cat", "pics/TEST_cat.bmp"},
      {"cat", "TEST_cat.bmp"},
      {"/home/a.b/pics/cat", "/home/a.b/pics/TEST_cat.bmp"},
      {"/cat", "/TEST_cat.bmp"},
      {"pics\\cat", "TEST_pics\\cat.bmp"},  // a backslash is part of the name here
      {"pics/写真", "pics/TEST_写真.bmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckBitmapPath(c.base), c.path) << c.base;
}

// The preview's display row r is stored row 423 - r. Each pixel tells where
// it is: blue = display row (low byte), green = display row (high bits) and
// column (high bits), red = column (low byte).
Rgb PreviewDot(int row, int column) {
  return {static_cast<uint8_t>(column), static_cast<uint8_t>((row >> 8) | (column >> 8) << 4),
          static_cast<uint8_t>(row)};
}

// A converter left as after a successful conversion: the CheckBitmap header
// made from the source's, the preview painted.
class CheckBitmapWriterTest : public ::testing::Test, protected test::WriterFixture {
 protected:
  void Prepare(const std::vector<uint8_t>& source) {
    BitmapBuffer& check = test::ConverterPlanes::checkBitmap(*converter);
    std::copy(source.begin(), source.begin() + 54, check.begin());
    check[10] = 54;
    check[11] = check[12] = check[13] = 0;
    uint8_t* pixels = test::ConverterPlanes::previewBitmap(*converter).data() + 54;
    for (int row = 0; row < 424; ++row) {
      for (int column = 0; column < 512; ++column) {
        const Rgb c = PreviewDot(row, column);
        uint8_t* p = pixels + (423 - row) * 1536 + 3 * column;
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
      }
    }
  }
  void Prepare(int width, int height) {
    Prepare(MakeBmp(width, height, [](int, int) { return Rgb{}; }));
  }

  // Every pixel of a written check bitmap `width` wide and `lines` high
  // shows the preview dot of its own display row and column.
  void ExpectTopLeftOfPreview(const std::vector<uint8_t>& file, int width, int lines) {
    for (int row = 0; row < lines; ++row) {
      for (int column = 0; column < width; ++column) {
        const std::size_t stored = static_cast<std::size_t>(lines - 1 - row);
        const std::size_t at = 54 + stored * 3 * width + 3 * column;
        const Rgb c{file[at + 2], file[at + 1], file[at]};
        ASSERT_EQ(c, PreviewDot(row, column)) << "row " << row << " column " << column;
      }
    }
  }

  FileError Write(const std::string& at) { return WriterFixture::Write(kCheckBitmapWriter, at).error; }
  FileError Write() { return Write(base); }
};

TEST_F(CheckBitmapWriterTest, InterlacedKeepsHeightAndShowsTopLeftOfPreview) {
  Prepare(100, 60);
  ASSERT_EQ(Write(), FileError::kNone);
  const std::vector<uint8_t> file = ReadBytes(dir.File("TEST_cat.bmp"));
  ASSERT_EQ(file.size(), 18054u);  // 54 + 60 x 300
  EXPECT_EQ(GetUint32(file, 2), 18054u);
  EXPECT_EQ(GetUint32(file, 10), 54u);
  EXPECT_EQ(GetUint32(file, 18), 100u);
  EXPECT_EQ(GetUint32(file, 22), 60u);
  EXPECT_EQ(GetUint32(file, 34), 18000u);
  ExpectTopLeftOfPreview(file, 100, 60);
}

TEST_F(CheckBitmapWriterTest, NotInterlacedDoublesHeightAndDescribesItsOwnSize) {
  settings.interlace = false;
  Prepare(100, 60);
  ASSERT_EQ(Write(), FileError::kNone);
  const std::vector<uint8_t> file = ReadBytes(dir.File("TEST_cat.bmp"));
  ASSERT_EQ(file.size(), 36054u);  // 54 + 120 x 300
  EXPECT_EQ(GetUint32(file, 2), 36054u);
  EXPECT_EQ(GetUint32(file, 22), 120u);
  EXPECT_EQ(GetUint32(file, 34), 36000u);
  ExpectTopLeftOfPreview(file, 100, 120);
}

TEST_F(CheckBitmapWriterTest, FullSizeNotInterlacedIsTheWholePreview) {
  settings.interlace = false;
  Prepare(512, 212);
  ASSERT_EQ(Write(), FileError::kNone);
  const std::vector<uint8_t> file = ReadBytes(dir.File("TEST_cat.bmp"));
  ASSERT_EQ(file.size(), 651318u);
  EXPECT_EQ(GetUint32(file, 22), 424u);
  EXPECT_TRUE(std::equal(file.begin() + 54, file.end(), converter->previewBitmap().begin() + 54));
}

TEST_F(CheckBitmapWriterTest, LongSourceHeaderBecomesFortyBytesOtherFieldsCopied) {
  BmpHeader header;
  header.width = 16;
  header.height = 8;
  header.infoHeaderSize = 124;
  std::vector<uint8_t> source = MakeBmp(header, [](int, int) { return Rgb{}; });
  PutUint32(source, 6, 0x44332211);  // reserved
  PutUint32(source, 38, 1000);       // resolutions
  PutUint32(source, 42, 2000);
  PutUint32(source, 46, 7);  // colours used
  PutUint32(source, 50, 9);  // important colours
  Prepare(source);
  ASSERT_EQ(Write(), FileError::kNone);
  const std::vector<uint8_t> file = ReadBytes(dir.File("TEST_cat.bmp"));
  ASSERT_EQ(file.size(), 54u + 8 * 48);
  std::vector<uint8_t> expected(source.begin(), source.begin() + 54);
  PutUint32(expected, 2, 54 + 8 * 48);
  PutUint32(expected, 10, 54);
  PutUint32(expected, 14, 40);
  PutUint32(expected, 34, 8 * 48);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 54), expected);
}

// The loader's header copy and the writer together, through Convert. The
// writer only reads the conversion: written again, and again, it gives the
// same file.
TEST_F(CheckBitmapWriterTest, RealConversionWrittenThriceGivesTheSameFile) {
  BmpHeader header;
  header.width = 100;
  header.height = 60;
  header.infoHeaderSize = 124;
  WriteBytes(dir.File("cat.bmp"), MakeBmp(header, [](int x, int y) {
               return Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0};
             }));
  entry = dir.File("cat.bmp");
  settings.interlace = false;
  ASSERT_EQ(Convert(), LoadError::kNone);
  const BitmapBuffer& checkBitmap = converter->checkBitmap();
  const std::vector<uint8_t> loaded(checkBitmap.begin(), checkBitmap.end());
  ASSERT_EQ(Write(), FileError::kNone);
  const std::vector<uint8_t> file = ReadBytes(dir.File("TEST_cat.bmp"));
  ASSERT_EQ(file.size(), 36054u);
  EXPECT_EQ(GetUint32(file, 2), 36054u);
  EXPECT_EQ(GetUint32(file, 10), 54u);
  EXPECT_EQ(GetUint32(file, 14), 40u);
  EXPECT_EQ(GetUint32(file, 18), 100u);
  EXPECT_EQ(GetUint32(file, 22), 120u);
  EXPECT_EQ(GetUint32(file, 34), 36000u);

  for (const char* again : {"again", "once more"}) {
    ASSERT_EQ(Write(dir.File(again)), FileError::kNone) << again;
    EXPECT_EQ(ReadBytes(dir.File("TEST_" + std::string(again) + ".bmp")), file) << again;
  }
  EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), checkBitmap.begin()));
}

TEST_F(CheckBitmapWriterTest, ReplacesOldCheckBitmap) {
  Prepare(16, 8);
  WriteBytes(dir.File("TEST_cat.bmp"), std::vector<uint8_t>(5000, 0xAA));
  ASSERT_EQ(Write(), FileError::kNone);
  EXPECT_EQ(ReadBytes(dir.File("TEST_cat.bmp")).size(), 54u + 8 * 48);
}

}  // namespace
}  // namespace pixolo
