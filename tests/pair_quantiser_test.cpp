#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "engine/image_converter.h"
#include "files/scratch_pool.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

using Rgb = std::array<int32_t, 3>;

class PairQuantiserTest : public ::testing::Test, protected test::ConverterFixture {
 protected:
  // A width x height picture of one colour with every carry weight 0 and no
  // tiles, as the stage finds it after a conversion's clearing.
  void Picture(int32_t width, int32_t height, Rgb colour = {0, 0, 0}) {
    converter->ClearPlanes();
    converter->width = width;
    converter->height = height;
    std::memset(converter->carryWeightPlane, 0, sizeof converter->carryWeightPlane);
    for (int32_t a = 0; a < height; ++a) {
      for (int32_t b = 0; b < width; ++b) Dot(a, b, colour);
    }
  }
  void Dot(int32_t row, int32_t column, Rgb colour) {
    for (int c = 0; c < 3; ++c) converter->workGrid[row][column][c] = colour[static_cast<std::size_t>(c)];
  }
  // Entries from the list's length on are left black.
  void UsePalette(const std::vector<Rgb>& colours) {
    settings.colourCount = static_cast<int32_t>(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) converter->palette[i].rgb8 = colours[i];
  }
};

// ---------------------------------------------------------------------------
// Nearest entry, no carry and no tiles: every dot gets its own nearest entry
// whatever its place in the pair.

struct NearestCase {
  const char* name;
  std::vector<Rgb> palette;  // entries 0 .. colourCount - 1
  Rgb beyondCount;           // the entry just past colourCount
  Rgb dot;
  int32_t expected;
};

const NearestCase kNearestCases[] = {
    // 36 lies 36 from both 0 and 72.
    {"TieGoesToLowerIndex", {{0, 0, 0}, {72, 0, 0}}, {0, 0, 0}, {36, 0, 0}, 0},
    {"TieGoesToLowerIndexWhicheverColour", {{72, 0, 0}, {0, 0, 0}}, {0, 0, 0}, {36, 0, 0}, 0},
    {"EqualEntriesGiveTheFirst", {{0, 0, 0}, {109, 109, 109}, {109, 109, 109}}, {0, 0, 0}, {100, 100, 100}, 1},
    {"DistanceCountsAllThreeChannels", {{0, 0, 145}, {72, 72, 0}, {255, 0, 0}}, {0, 0, 0}, {60, 60, 60}, 1},
    {"EntryPastColourCountIsNeverChosen", {{0, 0, 0}, {109, 109, 109}}, {255, 255, 255}, {255, 255, 255}, 1},
};

void PrintTo(const NearestCase& c, std::ostream* os) { *os << c.name; }

class NearestEntryTest : public PairQuantiserTest, public ::testing::WithParamInterface<NearestCase> {};

TEST_P(NearestEntryTest, EveryDotGetsItsNearestEntry) {
  const NearestCase& c = GetParam();
  Picture(8, 2, c.dot);
  UsePalette(c.palette);
  converter->palette[c.palette.size()].rgb8 = c.beyondCount;

  converter->QuantisePairs();
  for (int32_t a = 0; a < 2; ++a) {
    for (int32_t b = 0; b < 8; ++b) EXPECT_EQ(converter->indexPlane[a][b], c.expected) << a << "," << b;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NearestEntryTest, ::testing::ValuesIn(kNearestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// One pair with a carried error, checked in row 0 (first dot at column 0) and
// row 1 (first dot at column 1).

struct Claims {
  int32_t first = 0;    // TilePlane value at the first dot
  int32_t partner = 0;  // TilePlane value at the partner
};

struct CarryCase {
  const char* name;
  std::vector<Rgb> palette;
  Rgb firstDot;
  Rgb partnerDot;
  int32_t partnerWeight;  // the first dot's own weight is 0
  Claims tiles;
  int32_t expectedFirst;
  int32_t expectedSecond;
};

constexpr Rgb kGrey30{30, 30, 30};
const std::vector<Rgb> kBlackAndGrey72{{0, 0, 0}, {72, 72, 72}};

const CarryCase kCarryCases[] = {
    // 30 * 254 / 256 = 29 carried: target 59 is nearer 72 than 0.
    {"CarryMovesPartnerToNextEntry", kBlackAndGrey72, kGrey30, kGrey30, 254, {}, 0, 1},
    {"NoWeightNoCarry", kBlackAndGrey72, kGrey30, kGrey30, 0, {}, 0, 0},
    // -3 * 255 / 256 = -765 / 256 carries -2 (rounding down would give -3):
    // target 55 is nearer 72 than 36; 54 would tie and give entry 0.
    {"NegativeErrorTruncatesTowardZero", {{36, 0, 0}, {72, 0, 0}}, {33, 0, 0}, {57, 0, 0}, 255, {}, 0, 1},
    // +1 * 255 / 256 carries nothing: target 54 ties and gives entry 0.
    {"WeightOf255NeverCarriesTheWholeError", {{36, 0, 0}, {72, 0, 0}}, {37, 0, 0}, {54, 0, 0}, 255, {}, 0, 0},
    // The first dot's nearest is entry 2 with red error -31: -31 * 254 / 256
    // carries -30. Target (-30, 50, 0): entry 1 at 900 + 2500 beats entry 0 at
    // 4356 + 196; clamped to (0, 50, 0) entry 0 would win, 1296 + 196 to 2500.
    {"TargetIsNotClamped", {{36, 36, 0}, {0, 0, 0}, {109, 255, 255}}, {78, 255, 255}, {0, 50, 0}, 254, {}, 2, 1},
    // The claimed first dot still passes the error of its own nearest entry
    // (0, carrying +29); the error of entry 1 (-41) would leave the partner at 0.
    {"ClaimedFirstDotCarriesItsOwnError", kBlackAndGrey72, kGrey30, kGrey30, 254, {256 + 1, 0}, 1, 1},
    {"ClaimedPartnerTakesTheTileIndex", kBlackAndGrey72, kGrey30, kGrey30, 254, {0, 256 + 0}, 0, 0},
    {"BothClaimed", kBlackAndGrey72, kGrey30, kGrey30, 254, {256 + 1, 256 + 0}, 1, 0},
};

void PrintTo(const CarryCase& c, std::ostream* os) { *os << c.name; }

class CarryTest : public PairQuantiserTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(CarryTest, PairInEvenAndOddRow) {
  const CarryCase& c = GetParam();
  Picture(8, 2);
  UsePalette(c.palette);
  for (int32_t row = 0; row < 2; ++row) {
    const int32_t t = row;  // first dot: column 0 in row 0, column 1 in row 1
    const int32_t p = 1 - row;
    Dot(row, t, c.firstDot);
    Dot(row, p, c.partnerDot);
    converter->carryWeightPlane[row][p] = c.partnerWeight;
    converter->tilePlane[row][t] = c.tiles.first;
    converter->tilePlane[row][p] = c.tiles.partner;
  }

  converter->QuantisePairs();
  for (int32_t row = 0; row < 2; ++row) {
    const int32_t t = row;
    const int32_t p = 1 - row;
    EXPECT_EQ(converter->indexPlane[row][t], c.expectedFirst) << "row " << row;
    EXPECT_EQ(converter->indexPlane[row][p], c.expectedSecond) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CarryTest, ::testing::ValuesIn(kCarryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In a flat picture whose carry lifts every partner onto the next entry the
// first dots show where each pair starts: the left dot in even rows, the
// right dot in odd rows.
TEST_F(PairQuantiserTest, PairOrderAlternatesFromRowToRow) {
  Picture(8, 4, kGrey30);
  UsePalette(kBlackAndGrey72);
  for (int32_t a = 0; a < 4; ++a) {
    for (int32_t b = 0; b < 8; ++b) converter->carryWeightPlane[a][b] = 254;
  }

  converter->QuantisePairs();
  const uint8_t expected[4][8] = {
      {0, 1, 0, 1, 0, 1, 0, 1},
      {1, 0, 1, 0, 1, 0, 1, 0},
      {0, 1, 0, 1, 0, 1, 0, 1},
      {1, 0, 1, 0, 1, 0, 1, 0},
  };
  for (int32_t a = 0; a < 4; ++a) {
    for (int32_t b = 0; b < 8; ++b) EXPECT_EQ(converter->indexPlane[a][b], expected[a][b]) << a << "," << b;
  }
}

// ---------------------------------------------------------------------------
// Where the indices go: source row o is output row o with interlace on, and
// output rows 2o and 2o + 1 with it off. Nothing else is written.

const std::vector<Rgb> kFourColours{{255, 36, 0}, {0, 72, 218}, {109, 145, 182}, {36, 255, 72}};

TEST_F(PairQuantiserTest, IndicesLandOnTheirOutputRows) {
  constexpr uint8_t kUntouched = 0xEE;
  for (const int32_t interlace : {1, 0}) {
    SCOPED_TRACE(interlace ? "interlace on" : "interlace off");
    settings.interlace = interlace;
    Picture(8, 3);
    UsePalette(kFourColours);
    std::memset(converter->indexPlane, kUntouched, sizeof converter->indexPlane);
    for (int32_t o = 0; o < 3; ++o) {
      for (int32_t x = 0; x < 8; ++x) Dot(o, x, kFourColours[static_cast<std::size_t>((o + x) % 4)]);
    }

    converter->QuantisePairs();
    for (int32_t r = 0; r < kPlaneHeight; ++r) {
      const int32_t source = interlace ? r : r / 2;
      for (int32_t c = 0; c < kPlaneWidth; ++c) {
        const bool painted = source < 3 && c < 8;
        ASSERT_EQ(converter->indexPlane[r][c], painted ? (source + c) % 4 : kUntouched) << r << "," << c;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The preview: bottom-up BGR pixels after the 54-byte header, the picture in
// the top-left corner on black.

TEST_F(PairQuantiserTest, PreviewPaintsOnlyThePictureArea) {
  struct Case {
    int32_t interlace;
    int32_t height;  // displayed on 60 rows either way
  };
  for (const Case c : {Case{1, 60}, Case{0, 30}}) {
    SCOPED_TRACE(c.interlace ? "interlace on" : "interlace off");
    settings.interlace = c.interlace;
    Picture(100, c.height);
    UsePalette(kFourColours);
    // Indices everywhere, so that reading past the picture would show.
    for (int32_t r = 0; r < kPlaneHeight; ++r) {
      for (int32_t col = 0; col < kPlaneWidth; ++col) converter->indexPlane[r][col] = static_cast<uint8_t>((r * 7 + col) % 4);
    }
    for (int i = 0; i < kBitmapHeaderSize; ++i) converter->previewBitmap[static_cast<std::size_t>(i)] = 0xAB;

    converter->RenderPreview();
    for (int i = 0; i < kBitmapHeaderSize; ++i) ASSERT_EQ(converter->previewBitmap[static_cast<std::size_t>(i)], 0xAB);
    for (int32_t r = 0; r < kPlaneHeight; ++r) {
      for (int32_t col = 0; col < kPlaneWidth; ++col) {
        const std::size_t at = 54 + static_cast<std::size_t>(423 - r) * 1536 + 3 * static_cast<std::size_t>(col);
        Rgb expected{0, 0, 0};
        if (r < 60 && col < 100) expected = kFourColours[static_cast<std::size_t>((r * 7 + col) % 4)];
        ASSERT_EQ(converter->previewBitmap[at], expected[2]) << r << "," << col;
        ASSERT_EQ(converter->previewBitmap[at + 1], expected[1]) << r << "," << col;
        ASSERT_EQ(converter->previewBitmap[at + 2], expected[0]) << r << "," << col;
      }
    }
  }
}

// With interlace off the preview shows every picture line twice.
TEST_F(PairQuantiserTest, InterlaceOffPreviewDoublesEveryLine) {
  settings.interlace = 0;
  Picture(8, 2);
  UsePalette(kFourColours);
  for (int32_t x = 0; x < 8; ++x) {
    Dot(0, x, kFourColours[static_cast<std::size_t>(x % 4)]);
    Dot(1, x, kFourColours[static_cast<std::size_t>(3 - x % 4)]);
  }

  converter->QuantisePairs();
  converter->RenderPreview();
  const auto row = [&](int32_t r) {
    const auto start = converter->previewBitmap.begin() + 54 + (423 - r) * 1536;
    return std::vector<uint8_t>(start, start + 3 * 8);
  };
  EXPECT_EQ(row(0), row(1));
  EXPECT_EQ(row(2), row(3));
  EXPECT_NE(row(0), row(2));
  // Column 1 of the first line is entry 1 (0, 72, 218), stored blue first.
  EXPECT_EQ(row(0)[3], 218);
  EXPECT_EQ(row(0)[4], 72);
  EXPECT_EQ(row(0)[5], 0);
  EXPECT_EQ(row(4), std::vector<uint8_t>(24, 0));
}

}  // namespace
}  // namespace pixolo
