// Whole conversions with tiles on, worked out by hand.
//
// The picture is 16 x 8: columns 0..7 grey (127, 127, 127), columns 8..15
// white, and one stray grey dot of red 121. Two colours, colour 0 black: the
// histogram has 64 dots at levels (3, 3, 3) and 64 at (7, 7, 7); only entry 1
// = white reaches the white bin, and the midpoint of black and white is
// (3, 3, 3), so the palette is (black, white) and the pair (0, 1) keeps its
// mix flag.
//
// Grey blocks: the mean is 127 (126 in red for the block of the stray dot),
// matched by black and white at the middle level (8 of 16 interlaced, 4 of 8
// otherwise); every dot pair sums to 254 (248 in red beside the stray dot),
// nearest to twice the middle mix, 255. So the grey half follows the middle
// checkerboard: interlaced lines "1010", "0101", ...; non-interlaced lines
// "0101", "1010", .... The stray dot lies 5 below its block mean, is left to
// the pair quantiser and gets its nearest entry, black. White blocks match
// entry 1 alone and are left to the quantiser too, which gives them 1.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/image_converter.h"
#include "files/scratch_pool.h"
#include "outputs/page_image_writer.h"
#include "tests/test_support.h"
#include "tests/support/write_output.h"

namespace pixolo {
namespace {

struct TiledCase {
  const char* name;
  int32_t interlace;
  int strayColumn;              // in picture row 0
  const char* rows[8];          // expected indices of picture rows 0..7
  std::vector<std::vector<uint8_t>> page0;  // first 4 bytes of each page-0 line
  std::vector<std::vector<uint8_t>> page1;  // the same for page 1, when written
};

const TiledCase kCases[] = {
    {"Interlaced",
     1,
     0,
     {"0010101011111111", "0101010111111111", "1010101011111111", "0101010111111111",
      "1010101011111111", "0101010111111111", "1010101011111111", "0101010111111111"},
     // Page 0 holds rows 0, 2, 4, 6; page 1 rows 1, 3, 5, 7.
     {{0x04, 0x44, 0x55, 0x55}, {0x44, 0x44, 0x55, 0x55}, {0x44, 0x44, 0x55, 0x55},
      {0x44, 0x44, 0x55, 0x55}},
     {{0x11, 0x11, 0x55, 0x55}, {0x11, 0x11, 0x55, 0x55}, {0x11, 0x11, 0x55, 0x55},
      {0x11, 0x11, 0x55, 0x55}}},
    {"Progressive",
     0,
     1,
     {"0001010111111111", "1010101011111111", "0101010111111111", "1010101011111111",
      "0101010111111111", "1010101011111111", "0101010111111111", "1010101011111111"},
     // Page 0 line l is picture row l.
     {{0x01, 0x11, 0x55, 0x55}, {0x44, 0x44, 0x55, 0x55}, {0x11, 0x11, 0x55, 0x55},
      {0x44, 0x44, 0x55, 0x55}, {0x11, 0x11, 0x55, 0x55}, {0x44, 0x44, 0x55, 0x55},
      {0x11, 0x11, 0x55, 0x55}, {0x44, 0x44, 0x55, 0x55}},
     {}},
};

class TiledConversion : public ::testing::TestWithParam<TiledCase> {};

TEST_P(TiledConversion, GreyHalfFollowsTheMiddlePattern) {
  const TiledCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.File("grey.bmp");
  test::WriteBytes(path, test::MakeBmp(16, 8, [&](int x, int y) -> test::Rgb {
                     if (y == 0 && x == c.strayColumn) return {121, 127, 127};
                     if (x < 8) return {127, 127, 127};
                     return {255, 255, 255};
                   }));

  ConversionSettings settings;
  settings.interlace = c.interlace;
  settings.colourCount = 2;
  settings.tiles = 1;
  ScratchPool pool;
  auto converter = std::make_unique<ImageConverter>();

  ASSERT_EQ(converter->Convert(path, settings, pool), LoadError::kNone);
  EXPECT_EQ(converter->palette()[0].rgb8, (std::array<int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(converter->palette()[1].rgb8, (std::array<int32_t, 3>{255, 255, 255}));

  const int repeat = c.interlace ? 1 : 2;
  for (int row = 0; row < 8 * repeat; ++row) {
    for (int x = 0; x < 16; ++x) {
      const int expected = c.rows[row / repeat][x] - '0';
      ASSERT_EQ(converter->indexPlane()[row][x], expected) << "row " << row << " column " << x;
      const std::size_t at =
          kBitmapHeaderSize + (kPlaneHeight - 1 - row) * kPreviewRowBytes + 3 * x;
      for (int channel = 0; channel < 3; ++channel) {
        ASSERT_EQ(converter->previewBitmap()[at + channel], expected ? 255 : 0)
            << "row " << row << " column " << x;
      }
    }
  }

  const std::string base = dir.File("grey");
  ASSERT_EQ(test::WriteOutput(kPageImageWriter, *converter, base).error, FileError::kNone);
  const std::vector<std::vector<std::vector<uint8_t>>> pages = {c.page0, c.page1};
  const char* const extensions[] = {".S60", ".S61"};
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(extensions[page]);
    const std::string file = base + extensions[page];
    if (pages[page].empty()) {
      EXPECT_FALSE(std::filesystem::exists(file));
      continue;
    }
    const std::vector<uint8_t> bytes = test::ReadBytes(file);
    ASSERT_EQ(bytes.size(), 30351u);
    std::vector<uint8_t> expected(30351, 0);
    expected[0] = 0xFE;
    expected[3] = 0x87;
    expected[4] = 0x76;
    for (std::size_t line = 0; line < pages[page].size(); ++line)
      for (std::size_t b = 0; b < 4; ++b) expected[7 + 128 * line + b] = pages[page][line][b];
    // Entry 1 is white: 0x77, 0x07; black entries are zero.
    expected[30345] = 0x77;
    expected[30346] = 0x07;
    EXPECT_EQ(bytes, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Tiles, TiledConversion, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pixolo
