// Imported pictures through the converter: the bitmap file from memory is
// converted exactly as the same file read from disk, the check bitmap
// describes the fitted picture, and a disc keeps its round shape on the
// MSX2's screen, interlaced or not.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstring>
#include <string>

#include "engine/image_converter.h"
#include "outputs/check_bitmap_writer.h"
#include "outputs/page_image_writer.h"
#include "files/scratch_pool.h"
#include "import/fitted_geometry.h"
#include "import/picture_decoder.h"
#include "tests/import/picture_fixtures.h"
#include "tests/test_support.h"
#include "tests/support/write_output.h"

namespace pixolo::test {
namespace {

TEST(ConvertFromMemoryTest, ConvertsAsTheSameFileReadFromDisk) {
  const QRgb colours[4] = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 60, 210), qRgb(240, 240, 240)};
  QImage picture = QuadrantPicture(100, 60, colours, QImage::Format_RGB32);
  for (int x = 0; x < 100; ++x) picture.setPixel(x, x % 60, qRgb(x * 2, 255 - x, x));
  const Bytes file = MakeBmp(picture, BmpVariant::kBits24);
  TempDir folder;
  WriteBytes(folder.File("picture.bmp"), file);

  for (const int interlace : {1, 0}) {
    ConverterFixture fromDisk, fromMemory;
    fromDisk.settings.interlace = fromMemory.settings.interlace = interlace;
    fromDisk.settings.tiles = fromMemory.settings.tiles = 1;
    fromDisk.entry = folder.File("picture.bmp");
    ASSERT_EQ(fromDisk.Convert(), LoadError::kNone);
    ASSERT_EQ(fromMemory.Convert(file), LoadError::kNone);
    const ImageConverter& a = *fromDisk.converter;
    const ImageConverter& b = *fromMemory.converter;
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.height(), b.height());
    EXPECT_EQ(std::memcmp(a.indexPlane(), b.indexPlane(), sizeof a.indexPlane()), 0);
    EXPECT_EQ(a.previewBitmap(), b.previewBitmap());
    EXPECT_EQ(a.checkBitmap(), b.checkBitmap());
  }
}

TEST(ConvertFromMemoryTest, RefusesAsTheLoaderDoes) {
  ConverterFixture c;
  const Bytes shortFile(20, 0);
  EXPECT_EQ(c.Convert(shortFile, 20), LoadError::kUnsupportedFormat);
  const QRgb grey[4] = {qRgb(9, 9, 9), qRgb(9, 9, 9), qRgb(9, 9, 9), qRgb(9, 9, 9)};
  const Bytes eightBit = MakeBmp(QuadrantPicture(16, 16, grey), BmpVariant::kBits8);
  EXPECT_EQ(c.Convert(eightBit),
            LoadError::kUnsupportedFormat);
  const Bytes wide = MakeBmp(QuadrantPicture(516, 16, grey), BmpVariant::kBits24);
  EXPECT_EQ(c.Convert(wide),
            LoadError::kWidthOver512);
}

// The converted picture's check bitmap has the fitted size in its header.
TEST(ImportedConversionTest, CheckBitmapDescribesTheFittedPicture) {
  const QRgb colours[4] = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 60, 210), qRgb(240, 240, 240)};
  const Bytes jpeg = EncodeWithQt(QuadrantPicture(640, 480, colours, QImage::Format_RGB32), "jpeg", 90);
  for (const int interlace : {1, 0}) {
    SCOPED_TRACE(interlace);
    const ImportedBitmap imported = DecodeAndFitPicture(jpeg.data(), jpeg.size(), ResizeMode::kFit, interlace);
    ASSERT_EQ(imported.error, ImportError::kNone);
    ConverterFixture c;
    c.settings.interlace = interlace;
    ASSERT_EQ(c.Convert(imported.file), LoadError::kNone);
    const int32_t lines = interlace ? 384 : 192;
    EXPECT_EQ(c.converter->width(), 512);
    EXPECT_EQ(c.converter->height(), lines);

    TempDir folder;
    ASSERT_TRUE(test::WriteOutput(kCheckBitmapWriter, *c.converter, folder.File("photo")).ok());
    const Bytes check = ReadBytes(folder.File("TEST_photo.bmp"));
    ASSERT_GE(check.size(), 54u);
    const int32_t shownLines = interlace ? lines : 2 * lines;  // lines shown twice without interlace
    EXPECT_EQ(GetUint32(check, 18), 512u);
    EXPECT_EQ(GetUint32(check, 22), static_cast<uint32_t>(shownLines));
    EXPECT_EQ(check[28], 24);
    EXPECT_EQ(GetUint32(check, 30), 0u);
    EXPECT_EQ(check.size(), 54u + 512u * 3 * static_cast<uint32_t>(shownLines));
  }
}

// The palette index of every display unit of the screen (512 x 424), read
// back from the page images: interlaced, .S60 holds the even lines and .S61
// the odd ones; not interlaced, each line of .S60 is two units tall.
std::vector<std::vector<int>> ScreenFromPages(const std::string& base, int interlace) {
  const Bytes even = ReadBytes(base + ".S60");
  const Bytes odd = interlace ? ReadBytes(base + ".S61") : even;
  std::vector<std::vector<int>> screen(424, std::vector<int>(512));
  for (int row = 0; row < 424; ++row) {
    const Bytes& page = interlace ? (row % 2 ? odd : even) : even;
    const int line = row / 2;
    for (int x = 0; x < 512; ++x) {
      const uint8_t packed = page.at(static_cast<std::size_t>(7 + 128 * line + x / 4));
      screen[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)] = packed >> (6 - 2 * (x % 4)) & 3;
    }
  }
  return screen;
}

struct DiscCase {
  int canvasWidth, canvasHeight, interlace;
  ResizeMode mode;
};

class DiscTest : public testing::TestWithParam<DiscCase> {};

// A white disc on black: its width in dots against its height in display
// units, measured in the page images, agree within 2 %.
TEST_P(DiscTest, StaysRound) {
  const DiscCase& c = GetParam();
  QImage canvas(c.canvasWidth, c.canvasHeight, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const double radius = 0.45 * std::min(c.canvasWidth, c.canvasHeight);
    painter.drawEllipse(QPointF(c.canvasWidth / 2.0, c.canvasHeight / 2.0), radius, radius);
  }
  const Bytes png = EncodeWithQt(canvas, "png");
  const ImportedBitmap imported = DecodeAndFitPicture(png.data(), png.size(), c.mode, c.interlace);
  ASSERT_EQ(imported.error, ImportError::kNone);

  ConverterFixture converter;
  converter.settings.interlace = c.interlace;
  converter.settings.colourCount = 2;
  ASSERT_EQ(converter.Convert(imported.file), LoadError::kNone);
  TempDir folder;
  ASSERT_TRUE(test::WriteOutput(kPageImageWriter, *converter.converter, folder.File("disc")).ok());
  const auto screen = ScreenFromPages(folder.File("disc"), c.interlace);

  // Entry 0 is black: the disc is every unit of another index.
  int left = 512, right = -1, top = 424, bottom = -1;
  for (int row = 0; row < 424; ++row) {
    for (int x = 0; x < 512; ++x) {
      if (screen[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, row);
      bottom = std::max(bottom, row);
    }
  }
  ASSERT_GE(right, left);
  const double width = right - left + 1, height = bottom - top + 1;
  EXPECT_NEAR(width / height, 1.0, 0.02) << width << " dots x " << height << " units";
  EXPECT_GT(height, 200);  // the disc fills most of the fitted picture
}

INSTANTIATE_TEST_SUITE_P(Shapes, DiscTest,
                         testing::Values(DiscCase{300, 300, 1, ResizeMode::kFit},
                                         DiscCase{300, 300, 0, ResizeMode::kFit},
                                         DiscCase{1200, 1200, 0, ResizeMode::kFit},
                                         DiscCase{600, 300, 1, ResizeMode::kFill},
                                         DiscCase{600, 300, 0, ResizeMode::kFill},
                                         DiscCase{400, 700, 0, ResizeMode::kFit}));

}  // namespace
}  // namespace pixolo::test
