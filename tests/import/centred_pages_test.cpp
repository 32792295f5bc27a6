// Fitted pictures in the page images: a wide and a tall picture stand in the
// middle of the screen, on a whole byte and (interlaced) an even line, with
// zero bytes around them and the palette of the same picture at the top
// left; pictures that are not fitted keep today's place.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "import/fitted_geometry.h"
#include "import/picture_decoder.h"
#include "job/convert_file.h"
#include "job/messages.h"
#include "outputs/check_bitmap_writer.h"
#include "outputs/graphic6_page_image_writer.h"
#include "outputs/page_image_writer.h"
#include "tests/import/picture_fixtures.h"
#include "tests/test_support.h"

namespace pixolo::job {
namespace {

using test::Bytes;
using test::ReadBytes;

// No black anywhere, so that no dot of the picture takes index 0 and its
// first byte shows where it starts.
QImage Landscape(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.setPixel(x, y, qRgb(80 + (x * 170) / width, 120 + (y * 130) / height, 200 - (x * y) % 60));
    }
  }
  return picture;
}

// A page image's layout: where its lines start, how long they are, how many
// dots a byte holds, and where the palette table starts.
struct PageLayout {
  const char* extension;
  int odd;  // 1 for the page of the odd lines
  int lineBytes;
  int dotsPerByte;
  std::size_t paletteOffset;
};
constexpr PageLayout kGraphic5{".S60", 0, 128, 4, 7 + 0x7680};
constexpr PageLayout kGraphic5Odd{".S61", 1, 128, 4, 7 + 0x7680};
constexpr PageLayout kGraphic6{".S70", 0, 256, 2, 7 + 0xFA80};
constexpr int kPageLines = 212;
constexpr std::size_t kHeader = 7;

struct Case {
  const char* name;
  int width, height;  // of the PNG
  bool interlace;
  int colours;
  int fittedWidth, fittedLines;
  FittedPlacement placement;  // in dots and picture lines
  std::vector<PageLayout> pages;
};

class CentredPagesTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  FileList files;
  FileConverter converter;
};

// Every byte of each centred page is the top-left conversion's page byte
// moved down and right, or zero outside the picture; the palette tables are
// the top-left ones.
TEST_F(CentredPagesTest, FittedPicturesStandInTheMiddleOfThePages) {
  const Case cases[] = {
      {"2:1 interlaced", 600, 300, true, 4, 512, 256, {0, 84}, {kGraphic5, kGraphic5Odd}},
      {"2:1 not interlaced", 600, 300, false, 4, 512, 128, {0, 42}, {kGraphic5}},
      // 212 dots wide: 150 dots each side, 148 rounded down to a whole byte.
      {"portrait interlaced", 300, 600, true, 4, 212, 424, {148, 0}, {kGraphic5, kGraphic5Odd}},
      {"portrait not interlaced, 16 colours", 300, 600, false, 16, 212, 212, {148, 0},
       {kGraphic5, kGraphic6}},
      // 3:1 interlaced: 171 lines, 126.5 above them, 126 kept (even).
      {"3:1 interlaced, 5 colours", 513, 171, true, 5, 512, 171, {0, 126},
       {kGraphic5, kGraphic5Odd, kGraphic6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes png = test::EncodeWithQt(Landscape(c.width, c.height), "png");
    test::WriteBytes(dir.File("picture.png"), png);
    ConversionOptions options;
    options.resize = ResizeMode::kFit;
    options.settings.interlace = c.interlace;
    options.settings.colourCount = c.colours;
    OutputOptions outputs;
    outputs.checkBitmap = true;
    files.Assign({dir.File("picture.png")});
    const FileReport report = converter.ConvertFile(files, 0, options, outputs);
    ASSERT_TRUE(report.ok()) << Message(report);
    EXPECT_EQ(converter.results().width(), c.fittedWidth);
    EXPECT_EQ(converter.results().height(), c.fittedLines);

    // The same imported picture converted at the top left, as before.
    const ImportedBitmap imported =
        DecodeAndFitPicture(png.data(), png.size(), ResizeMode::kFit, c.interlace);
    ASSERT_TRUE(imported.ok());
    EXPECT_EQ(CentredPlacement(imported, c.interlace, kPageImageDotsPerByte), c.placement);
    ASSERT_TRUE(converter.results()
                    .Convert(SourceFile{{}, imported.file.data(), static_cast<int32_t>(imported.file.size())},
                             options.settings)
                    .ok());
    const std::string topLeft = dir.File("top-left");
    for (const OutputWriter* writer : {&kPageImageWriter, &kGraphic6PageImageWriter}) {
      ASSERT_TRUE(test::WriteOutput(*writer, converter.results(), topLeft).ok());
    }

    // Interlaced, each page holds every other line, so it moves half as far.
    const int down = c.interlace ? c.placement.top / 2 : c.placement.top;
    for (const PageLayout& page : c.pages) {
      SCOPED_TRACE(page.extension);
      const int lines = c.interlace ? (c.fittedLines + 1 - page.odd) / 2 : c.fittedLines;
      const Bytes centred = ReadBytes(dir.File(std::string("picture") + page.extension));
      const Bytes before = ReadBytes(topLeft + page.extension);
      ASSERT_EQ(centred.size(), before.size());
      const int right = c.placement.left / page.dotsPerByte;
      const int bytes = c.fittedWidth / page.dotsPerByte;
      int wrong = 0;
      for (int line = 0; line < kPageLines; ++line) {
        for (int b = 0; b < page.lineBytes; ++b) {
          const bool inside = line >= down && line < down + lines && b >= right && b < right + bytes;
          const uint8_t expected =
              inside ? before[kHeader + (line - down) * page.lineBytes + (b - right)] : 0;
          if (centred[kHeader + line * page.lineBytes + b] != expected && ++wrong <= 5) {
            ADD_FAILURE() << "line " << line << ", byte " << b;
          }
        }
      }
      EXPECT_EQ(wrong, 0);
      // The picture's first byte holds its first dots: no index 0 there.
      EXPECT_NE(centred[kHeader + down * page.lineBytes + right], 0);
      EXPECT_EQ(Bytes(centred.begin() + static_cast<long>(page.paletteOffset), centred.end()),
                Bytes(before.begin() + static_cast<long>(page.paletteOffset), before.end()));
    }

    // The check bitmap is the whole screen: 512 dots by 424 display rows.
    const Bytes check = ReadBytes(dir.File("TEST_picture.bmp"));
    ASSERT_EQ(check.size(), 54u + 424u * 1536u);
    EXPECT_EQ(test::GetUint32(check, 18), 512u);
    EXPECT_EQ(test::GetUint32(check, 22), 424u);
  }
}

// Filled pictures cover the screen at (0, 0), and a bitmap that is not
// imported stays at the top left with a check bitmap of its own size.
TEST_F(CentredPagesTest, FilledAndUnfittedPicturesKeepTheirPlace) {
  EXPECT_EQ(CentredPlacement(FitToScreen(600, 300, ResizeMode::kFill, true), true, kPageImageDotsPerByte),
            (FittedPlacement{0, 0}));
  EXPECT_EQ(CentredPlacement(FitToScreen(300, 600, ResizeMode::kFill, false), false, kPageImageDotsPerByte),
            (FittedPlacement{0, 0}));

  test::WriteBytes(dir.File("small.bmp"), test::MakeBmp(Landscape(64, 40), test::BmpVariant::kBits24));
  files.Assign({dir.File("small.bmp")});
  ConversionOptions options;
  OutputOptions outputs;
  outputs.checkBitmap = true;
  const FileReport report = converter.ConvertFile(files, 0, options, outputs);
  ASSERT_TRUE(report.ok()) << Message(report);
  EXPECT_EQ(converter.results().placement(), (ScreenPlacement{0, 0}));
  const Bytes page = ReadBytes(dir.File("small.S60"));
  EXPECT_NE(page[kHeader], 0);
  EXPECT_EQ(page[kHeader + 64 / 4], 0);
  const Bytes check = ReadBytes(dir.File("TEST_small.bmp"));
  EXPECT_EQ(test::GetUint32(check, 18), 64u);
  EXPECT_EQ(test::GetUint32(check, 22), 40u);
}

}  // namespace
}  // namespace pixolo::job
