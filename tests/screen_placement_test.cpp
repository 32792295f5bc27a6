// A picture placed on the screen: converted as at the top left (the same
// palette, colour statistics and dots), moved to its place in the index
// plane and the preview, with index 0 and black around it, and a check
// bitmap header for the whole screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/bitmap_header.h"
#include "engine/screen_placement.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

using test::MakeBmp;
using test::Rgb;

// Busy on the right, flat on the left (where the tile fill works), so that
// every stage has something to do.
std::vector<uint8_t> Picture(int32_t width, int32_t height) {
  return MakeBmp(width, height, [](int x, int y) {
    if (x < 48) return Rgb{90, static_cast<uint8_t>(140 + (y / 16) * 8), 200};
    return Rgb{static_cast<uint8_t>(x * 7 + y * 3), static_cast<uint8_t>(x * y),
               static_cast<uint8_t>((x ^ y) * 5)};
  });
}

ConversionResult Convert(ImageConverter& converter, const std::vector<uint8_t>& file,
                         const ConversionSettings& settings,
                         std::optional<ScreenPlacement> placement = std::nullopt) {
  return converter.Convert(SourceFile{{}, file.data(), static_cast<int32_t>(file.size())}, settings,
                           placement);
}

const uint8_t* PreviewDot(const ImageConverter& converter, int32_t x, int32_t row) {
  return converter.previewBitmap().data() + kBitmapHeaderSize +
         (kPlaneHeight - 1 - row) * kPreviewRowBytes + 3 * x;
}

struct PlacedCase {
  const char* name;
  ConversionSettings settings;
  int32_t width, height;
  ScreenPlacement placement;
};

ConversionSettings With(bool interlace, int32_t colours, bool intermediate, bool tiles,
                        PaletteMode mode = PaletteMode::kA, bool colourZeroBlack = true) {
  ConversionSettings s;
  s.interlace = interlace;
  s.colourCount = colours;
  s.intermediateColours = intermediate;
  s.tiles = tiles;
  s.paletteMode = mode;
  s.colourZeroBlack = colourZeroBlack;
  return s;
}

TEST(ScreenPlacementTest, APlacedPictureIsTheTopLeftOneMoved) {
  const PlacedCase cases[] = {
      {"2:1 interlaced", With(true, 4, false, false), 512, 256, {0, 84}},
      {"2:1 not interlaced, tiles", With(false, 4, true, true), 512, 128, {0, 42}},
      {"portrait interlaced, tiles", With(true, 4, true, true, PaletteMode::kB), 316, 420, {96, 2}},
      {"portrait not interlaced, 16 colours", With(false, 16, true, false, PaletteMode::kD), 104, 200,
       {204, 6}},
      // Entry 0 is searched, so the dots around the picture are not black on
      // the MSX; the preview is black there all the same.
      {"odd place, colour 0 searched", With(true, 3, false, true, PaletteMode::kC, false), 100, 61,
       {13, 7}},
  };
  auto topLeft = std::make_unique<ImageConverter>();
  auto placed = std::make_unique<ImageConverter>();
  for (const PlacedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = Picture(c.width, c.height);
    ASSERT_TRUE(Convert(*topLeft, file, c.settings).ok());
    ASSERT_TRUE(Convert(*placed, file, c.settings, c.placement).ok());

    EXPECT_EQ(placed->placement(), c.placement);
    EXPECT_EQ(placed->width(), c.width);
    EXPECT_EQ(placed->height(), c.height);
    for (int32_t i = 0; i < kPaletteEntries; ++i) {
      EXPECT_EQ(placed->palette()[i].levels, topLeft->palette()[i].levels) << "entry " << i;
    }
    EXPECT_TRUE(std::equal(std::begin(placed->histogram()), std::end(placed->histogram()),
                           std::begin(topLeft->histogram())));

    const int32_t rowsPerLine = c.settings.interlace ? 1 : 2;
    const int32_t down = c.placement.top * rowsPerLine;
    const int32_t rows = c.height * rowsPerLine;
    int32_t wrong = 0;
    for (int32_t r = 0; r < kPlaneHeight; ++r) {
      for (int32_t x = 0; x < kPlaneWidth; ++x) {
        const bool inside = r >= down && r < down + rows && x >= c.placement.left &&
                            x < c.placement.left + c.width;
        const int32_t fromRow = inside ? r - down : 0;
        const int32_t fromX = inside ? x - c.placement.left : 0;
        const uint8_t index = inside ? topLeft->indexPlane()[fromRow][fromX] : 0;
        const uint8_t black[3] = {0, 0, 0};
        const uint8_t* colour = inside ? PreviewDot(*topLeft, fromX, fromRow) : black;
        if (placed->indexPlane()[r][x] != index ||
            std::memcmp(PreviewDot(*placed, x, r), colour, 3) != 0) {
          if (++wrong <= 5) ADD_FAILURE() << "dot " << x << ", row " << r;
        }
      }
    }
    EXPECT_EQ(wrong, 0);

    // The check bitmap shows the whole screen; the rest of the header is the
    // source's.
    using namespace bitmap_header;
    const uint8_t* header = placed->checkBitmap().data();
    EXPECT_EQ(ReadInt32(header + kWidthField), kPlaneWidth);
    EXPECT_EQ(ReadInt32(header + kHeightField), c.settings.interlace ? 424 : 212);
    EXPECT_EQ(std::memcmp(header, topLeft->checkBitmap().data(), kWidthField), 0);
    EXPECT_EQ(std::memcmp(header + kBitsPerPixelField, topLeft->checkBitmap().data() + kBitsPerPixelField,
                          kBitmapHeaderSize - kBitsPerPixelField),
              0);
  }
}

TEST(ScreenPlacementTest, APlaceOffTheScreenIsPulledOntoIt) {
  struct Case {
    ScreenPlacement asked;
    PictureSize size;
    bool interlace;
    ScreenPlacement kept;
  };
  const Case cases[] = {
      {{100, 50}, {100, 60}, true, {100, 50}},
      {{500, 400}, {100, 60}, true, {412, 364}},
      {{500, 400}, {100, 60}, false, {412, 152}},
      {{-8, -1}, {100, 60}, true, {0, 0}},
      {{4, 4}, {512, 424}, true, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeptOnScreen(c.asked, c.size, c.interlace), c.kept)
        << c.asked.left << ", " << c.asked.top << " for " << c.size.width << " x " << c.size.height;
  }
  // The converter uses the kept place.
  auto converter = std::make_unique<ImageConverter>();
  ASSERT_TRUE(Convert(*converter, Picture(100, 60), With(false, 4, false, false), ScreenPlacement{500, 400})
                  .ok());
  EXPECT_EQ(converter->placement(), (ScreenPlacement{412, 152}));
}

// Nothing of a placed picture is left for the next conversion: after it, a
// converter holds what a new one would.
TEST(ScreenPlacementTest, TheNextConversionSeesNothingOfAPlacedPicture) {
  const ConversionSettings interlaced = With(true, 4, true, true);
  const ConversionSettings single = With(false, 4, false, false);
  struct Step {
    std::vector<uint8_t> file;
    ConversionSettings settings;
    std::optional<ScreenPlacement> placement;
  };
  const Step first{Picture(512, 200), interlaced, ScreenPlacement{0, 224}};
  const Step nexts[] = {
      {Picture(64, 40), interlaced, std::nullopt},
      {Picture(64, 40), single, std::nullopt},
      {Picture(64, 40), interlaced, ScreenPlacement{8, 10}},
      {Picture(40, 212), single, ScreenPlacement{236, 0}},
  };
  for (const Step& next : nexts) {
    auto reused = std::make_unique<ImageConverter>();
    auto fresh = std::make_unique<ImageConverter>();
    ASSERT_TRUE(Convert(*reused, first.file, first.settings, first.placement).ok());
    ASSERT_TRUE(Convert(*reused, next.file, next.settings, next.placement).ok());
    ASSERT_TRUE(Convert(*fresh, next.file, next.settings, next.placement).ok());
    EXPECT_EQ(std::memcmp(reused->indexPlane(), fresh->indexPlane(), sizeof(IndexPlane)), 0);
    EXPECT_EQ(reused->previewBitmap(), fresh->previewBitmap());
    EXPECT_EQ(reused->checkBitmap(), fresh->checkBitmap());
  }
}

}  // namespace
}  // namespace pixolo
