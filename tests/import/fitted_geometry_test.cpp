// The fitted size and the shown part, and the output names of an import.
#include <gtest/gtest.h>

#include "import/fitted_geometry.h"
#include "import/picture_import.h"

namespace pixolo {
namespace {

struct SizeCase {
  int64_t width, height;
  ResizeMode mode;
  int32_t interlace;
  int32_t fittedWidth, fittedLines;
};

class FitToScreenTest : public testing::TestWithParam<SizeCase> {};

TEST_P(FitToScreenTest, GivesTheSizeWithTheDotShape) {
  const SizeCase& c = GetParam();
  const FittedSize fitted = FitToScreen(c.width, c.height, c.mode, c.interlace);
  EXPECT_EQ(fitted.width, c.fittedWidth);
  EXPECT_EQ(fitted.lines, c.fittedLines);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FitToScreenTest,
    testing::Values(
        // A square: 424 x 424 display units either way; not interlaced a
        // line is two units.
        SizeCase{1000, 1000, ResizeMode::kFit, 1, 424, 424},
        SizeCase{1000, 1000, ResizeMode::kFit, 0, 424, 212},
        // Wider than the screen: the width fills it.
        SizeCase{640, 480, ResizeMode::kFit, 1, 512, 384},
        SizeCase{640, 480, ResizeMode::kFit, 0, 512, 192},
        SizeCase{4000, 3000, ResizeMode::kFit, 1, 512, 384},
        SizeCase{1920, 1080, ResizeMode::kFit, 0, 512, 144},
        // The screen's own shape, larger and smaller.
        SizeCase{1024, 848, ResizeMode::kFit, 1, 512, 424},
        SizeCase{64, 53, ResizeMode::kFit, 0, 512, 212},
        // Taller than the screen: the height fills it, the width is rounded
        // down to a multiple of 4 and the lines follow the width.
        SizeCase{3000, 4000, ResizeMode::kFit, 1, 316, 421},
        SizeCase{100, 1000, ResizeMode::kFit, 1, 40, 400},
        SizeCase{100, 1000, ResizeMode::kFit, 0, 40, 200},
        // Never below 8 x 8.
        SizeCase{2, 2000, ResizeMode::kFit, 1, 8, 424},
        SizeCase{2000, 2, ResizeMode::kFit, 1, 512, 8},
        SizeCase{2000, 2, ResizeMode::kFit, 0, 512, 8},
        // Fill: always the whole screen.
        SizeCase{1000, 1000, ResizeMode::kFill, 1, 512, 424},
        SizeCase{3000, 4000, ResizeMode::kFill, 0, 512, 212},
        SizeCase{1, 1, ResizeMode::kFill, 1, 512, 424}));

struct PartCase {
  int64_t width, height;
  ResizeMode mode;
  PixelRect part;
};

class ShownPartTest : public testing::TestWithParam<PartCase> {};

TEST_P(ShownPartTest, IsTheCentreWithTheScreensShape) {
  const PartCase& c = GetParam();
  const PixelRect part = ShownPart(c.width, c.height, c.mode);
  EXPECT_EQ(part.x, c.part.x);
  EXPECT_EQ(part.y, c.part.y);
  EXPECT_EQ(part.width, c.part.width);
  EXPECT_EQ(part.height, c.part.height);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, ShownPartTest,
    testing::Values(PartCase{1000, 1000, ResizeMode::kFit, {0, 0, 1000, 1000}},
                    // 1000 x 828 keeps 512 : 424 within a pixel.
                    PartCase{1000, 1000, ResizeMode::kFill, {0, 86, 1000, 828}},
                    PartCase{4000, 3000, ResizeMode::kFill, {188, 0, 3623, 3000}},
                    PartCase{512, 424, ResizeMode::kFill, {0, 0, 512, 424}},
                    PartCase{128, 53, ResizeMode::kFill, {32, 0, 64, 53}},
                    PartCase{1, 1000, ResizeMode::kFill, {0, 499, 1, 1}}));

struct PlacementCase {
  FittedSize size;
  int32_t interlace;
  int32_t dotsPerByte;
  FittedPlacement placement;
};

class CentredPlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(CentredPlacementTest, CentresOnAWholeByteAndLine) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(CentredPlacement(c.size, c.interlace, c.dotsPerByte), c.placement);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, CentredPlacementTest,
    testing::Values(
        // 16:9 and 2:1: the width fills the screen, the lines are centred.
        PlacementCase{{512, 288}, 1, 4, {0, 68}},
        PlacementCase{{512, 144}, 0, 4, {0, 34}},
        PlacementCase{{512, 256}, 1, 4, {0, 84}},
        PlacementCase{{512, 128}, 0, 4, {0, 42}},
        // Portraits: 150 dots each side, rounded down to a whole byte of 4
        // dots (148) or of 2 (150).
        PlacementCase{{212, 424}, 1, 4, {148, 0}},
        PlacementCase{{212, 424}, 1, 2, {150, 0}},
        PlacementCase{{316, 421}, 1, 4, {96, 0}},
        PlacementCase{{508, 200}, 0, 4, {0, 6}},
        PlacementCase{{508, 200}, 0, 2, {2, 6}},
        // An odd number of lines to spare: rounded down to a whole line,
        // interlaced to an even one; without interlace any line will do.
        PlacementCase{{512, 171}, 1, 4, {0, 126}},
        PlacementCase{{512, 414}, 1, 4, {0, 4}},
        PlacementCase{{512, 202}, 0, 4, {0, 5}},
        PlacementCase{{40, 200}, 0, 4, {236, 6}},
        // A picture that covers the screen, as every filled one does.
        PlacementCase{{512, 424}, 1, 4, {0, 0}},
        PlacementCase{{512, 212}, 0, 4, {0, 0}}));

TEST(ImportedOutputBaseTest, DropsTheExtensionOfTheName) {
  const struct {
    const char* path;
    const char* base;
  } cases[] = {
      {"photo.jpeg", "photo"},
      {"/home/u/pics/photo.jpeg", "/home/u/pics/photo"},
      {"/home/u/pics/photo.tar.png", "/home/u/pics/photo.tar"},
      {"/home/u/my.pics/photo", "/home/u/my.pics/photo"},  // a dot in a folder is not an extension
      {"/home/u/pics/.hidden", "/home/u/pics/.hidden"},
      {"/home/u/pics/CAT.BMP", "/home/u/pics/CAT"},  // as bitmaps converted as they are
      {"/home/u/pics/cat.bmp", "/home/u/pics/cat"},
      {"shot.", "shot"},
      {"bmp", "bmp"},
  };
  for (const auto& c : cases) EXPECT_EQ(ImportedOutputBase(c.path), c.base) << c.path;
}

}  // namespace
}  // namespace pixolo
