// Whole conversions of a small picture whose result is worked out by hand.
//
// The picture is 16 x 8: columns 0..3 black, 4..11 grey (109, 109, 109),
// 12..15 white. Its histogram (mode A) holds 32 in bin 0, 64 in bin 219
// (levels 3, 3, 3) and 32 in bin 511.
//
// Palette, four colours, colour 0 black: in the first pass entry 1 can only
// reach the white bin by being white itself, and white's midpoint with black,
// (7 + 0) >> 1 = 3, covers the grey bin, so 511 is the only trial of cost 0.
// Entries 2 and 3 then cost 0 with every trial and keep black, the first one.
// The second pass changes nothing (2 passes). White placement moves white
// from entry 1 to entry 3: (black, black, black, white).
//
// Dots, intermediate colours off: grey is nearer black (3 * 109^2 = 35,643)
// than white (3 * 146^2 = 63,948), so columns 0..11 get 0 and 12..15 get 3.
//
// Dots, intermediate colours on: a grey dot whose whole neighbourhood is grey
// has carry weight 254, so a grey first dot (nearest black) passes
// 109 * 254 / 256 = 108 and its partner's target 217 is nearer white. At the
// edges of the grey band the partner's weight is lower: column 11 (white to
// its right) has contrast 205 and weight 50, target 109 + 21 = 130, still
// nearer white (3 * 125^2 < 3 * 130^2); column 4 (black to its left) has
// contrast 153 and weight 102, target 109 + 43 = 152, nearer white too. So the
// grey band becomes a checkerboard: even rows lead with the left dot of each
// pair (0 on even columns, 3 on odd), odd rows with the right dot (3 on even
// columns, 0 on odd).
#include <gtest/gtest.h>

#include <memory>

#include "engine/image_converter.h"
#include "files/scratch_pool.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

using test::Rgb;

Rgb BandPicture(int x, int) {
  if (x < 4) return {0, 0, 0};
  if (x < 12) return {109, 109, 109};
  return {255, 255, 255};
}

int ExpectedIndex(int x, int sourceRow, bool intermediate) {
  if (x < 4) return 0;
  if (x >= 12) return 3;
  if (!intermediate) return 0;
  const bool leadingDot = (x % 2) == (sourceRow % 2);
  return leadingDot ? 0 : 3;
}

struct EndToEndCase {
  int32_t interlace;
  int32_t intermediateColours;
};

class EngineEndToEnd : public ::testing::TestWithParam<EndToEndCase> {};

TEST_P(EngineEndToEnd, BandPictureConvertsAsWorkedOut) {
  const EndToEndCase c = GetParam();
  test::TempDir dir;
  const std::string path = dir.File("bands.bmp");
  test::WriteBytes(path, test::MakeBmp(16, 8, BandPicture));

  ConversionSettings settings;
  settings.interlace = c.interlace;
  settings.intermediateColours = c.intermediateColours;
  ScratchPool pool;
  auto converter = std::make_unique<ImageConverter>();

  ASSERT_EQ(converter->Convert(path, settings, pool), LoadError::kNone);

  const std::array<int32_t, 3> black{0, 0, 0};
  const std::array<int32_t, 3> white{7, 7, 7};
  EXPECT_EQ(converter->palette()[0].levels, black);
  EXPECT_EQ(converter->palette()[1].levels, black);
  EXPECT_EQ(converter->palette()[2].levels, black);
  EXPECT_EQ(converter->palette()[3].levels, white);
  EXPECT_EQ(converter->palette()[3].rgb8, (std::array<int32_t, 3>{255, 255, 255}));
  EXPECT_EQ(converter->firstSearchPasses(), 2);
  EXPECT_EQ(converter->secondSearchPasses(), 0);

  const int outputRowsPerSourceRow = c.interlace ? 1 : 2;
  for (int row = 0; row < 8 * outputRowsPerSourceRow; ++row) {
    const int sourceRow = row / outputRowsPerSourceRow;
    for (int x = 0; x < 16; ++x) {
      const int expected = ExpectedIndex(x, sourceRow, c.intermediateColours != 0);
      ASSERT_EQ(converter->indexPlane()[row][x], expected) << "row " << row << " column " << x;
      // The preview shows the same picture, display row 0 stored last.
      const std::size_t at = kBitmapHeaderSize + (kPlaneHeight - 1 - row) * kPreviewRowBytes + 3 * x;
      const uint8_t level = expected == 3 ? 255 : 0;
      ASSERT_EQ(converter->previewBitmap()[at], level) << "row " << row << " column " << x;
      ASSERT_EQ(converter->previewBitmap()[at + 2], level) << "row " << row << " column " << x;
    }
  }
  // Nothing outside the picture.
  EXPECT_EQ(converter->indexPlane()[0][16], 0);
  EXPECT_EQ(converter->indexPlane()[8 * outputRowsPerSourceRow][12], 0);
  const std::size_t belowPicture =
      kBitmapHeaderSize + (kPlaneHeight - 1 - 8 * outputRowsPerSourceRow) * kPreviewRowBytes + 3 * 12;
  EXPECT_EQ(converter->previewBitmap()[belowPicture], 0);
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineEndToEnd,
                         ::testing::Values(EndToEndCase{1, 0}, EndToEndCase{1, 1},
                                           EndToEndCase{0, 0}, EndToEndCase{0, 1}),
                         [](const auto& info) {
                           return std::string(info.param.interlace ? "Interlaced" : "Progressive") +
                                  (info.param.intermediateColours ? "WithCarry" : "WithoutCarry");
                         });

}  // namespace
}  // namespace pixolo
