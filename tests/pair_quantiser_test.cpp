#include "engine/pair_quantiser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "tests/test_support.h"

namespace pixolo {
namespace {

using Rgb = std::array<int32_t, 3>;

// The hand cases are laid over a picture of this width: the AVX2 kernel takes
// 16 dots at a time, so two whole vectors and a tail of 8 dots.
constexpr int32_t kWidth = 40;

class PairQuantiserTest : public ::testing::Test {
 protected:
  // A width x height picture of one colour with every carry weight 0 and no
  // tiles, as the stage finds it after a conversion's clearing.
  void Picture(int32_t width, int32_t height, Rgb colour = {0, 0, 0}) {
    planes->Clear();
    planes->size = {width, height};
    std::memset(planes->carryWeightPlane, 0, sizeof planes->carryWeightPlane);
    for (int32_t a = 0; a < height; ++a) {
      for (int32_t b = 0; b < width; ++b) Dot(a, b, colour);
    }
  }
  void Dot(int32_t row, int32_t column, Rgb colour) {
    for (int c = 0; c < 3; ++c) planes->workGrid[row][column][c] = colour[static_cast<std::size_t>(c)];
  }
  // Entries from the list's length on are left black.
  void UsePalette(const std::vector<Rgb>& colours) {
    settings.colourCount = static_cast<int32_t>(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) planes->palette[i].rgb8 = colours[i];
  }
  void Quantise(VectorLevel level) { QuantisePairs(planes->PairQuantiser(), planes->indexPlane, level); }
  void Render() {
    RenderPreview(planes->indexPlane, planes->palette, settings.interlace, planes->size, planes->previewBitmap);
  }

  std::unique_ptr<test::StagePlanes> planes = std::make_unique<test::StagePlanes>();
  ConversionSettings& settings = planes->settings;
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
  for (VectorLevel level : test::RunnableLevels()) {
    SCOPED_TRACE(NameOf(level));
    Picture(kWidth, 2, c.dot);
    UsePalette(c.palette);
    planes->palette[c.palette.size()].rgb8 = c.beyondCount;

    Quantise(level);
    for (int32_t a = 0; a < 2; ++a) {
      for (int32_t b = 0; b < kWidth; ++b) ASSERT_EQ(planes->indexPlane[a][b], c.expected) << a << "," << b;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NearestEntryTest, ::testing::ValuesIn(kNearestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A pair with a carried error, laid over every pair of row 0 (first dot on
// the left) and row 1 (first dot on the right).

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
  for (VectorLevel level : test::RunnableLevels()) {
    SCOPED_TRACE(NameOf(level));
    Picture(kWidth, 2);
    UsePalette(c.palette);
    for (int32_t row = 0; row < 2; ++row) {
      for (int32_t x = 0; x < kWidth; x += 2) {
        const int32_t t = x + row;  // first dot: the left in row 0, the right in row 1
        const int32_t p = x + 1 - row;
        Dot(row, t, c.firstDot);
        Dot(row, p, c.partnerDot);
        planes->carryWeightPlane[row][p] = c.partnerWeight;
        planes->tilePlane[row][t] = c.tiles.first;
        planes->tilePlane[row][p] = c.tiles.partner;
      }
    }

    Quantise(level);
    for (int32_t row = 0; row < 2; ++row) {
      for (int32_t x = 0; x < kWidth; x += 2) {
        const int32_t t = x + row;
        const int32_t p = x + 1 - row;
        ASSERT_EQ(planes->indexPlane[row][t], c.expectedFirst) << "row " << row << ", column " << t;
        ASSERT_EQ(planes->indexPlane[row][p], c.expectedSecond) << "row " << row << ", column " << p;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CarryTest, ::testing::ValuesIn(kCarryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In a flat picture whose carry lifts every partner onto the next entry the
// first dots show where each pair starts: the left dot in even rows, the
// right dot in odd rows.
TEST_F(PairQuantiserTest, PairOrderAlternatesFromRowToRow) {
  for (VectorLevel level : test::RunnableLevels()) {
    SCOPED_TRACE(NameOf(level));
    Picture(kWidth, 4, kGrey30);
    UsePalette(kBlackAndGrey72);
    for (int32_t a = 0; a < 4; ++a) {
      for (int32_t b = 0; b < kWidth; ++b) planes->carryWeightPlane[a][b] = 254;
    }

    Quantise(level);
    // Even rows 0, 1, 0, 1, ...; odd rows 1, 0, 1, 0, ...
    for (int32_t a = 0; a < 4; ++a) {
      for (int32_t b = 0; b < kWidth; ++b) ASSERT_EQ(planes->indexPlane[a][b], (a + b) % 2) << a << "," << b;
    }
  }
}

// ---------------------------------------------------------------------------
// Where the indices go: source row o is output row o with interlace on, and
// output rows 2o and 2o + 1 with it off. Nothing else is written.

const std::vector<Rgb> kFourColours{{255, 36, 0}, {0, 72, 218}, {109, 145, 182}, {36, 255, 72}};

TEST_F(PairQuantiserTest, IndicesLandOnTheirOutputRows) {
  constexpr uint8_t kUntouched = 0xEE;
  for (VectorLevel level : test::RunnableLevels()) {
    for (const bool interlace : {true, false}) {
      SCOPED_TRACE(testing::Message() << NameOf(level) << (interlace ? ", interlace on" : ", interlace off"));
      settings.interlace = interlace;
      Picture(kWidth, 3);
      UsePalette(kFourColours);
      std::memset(planes->indexPlane, kUntouched, sizeof planes->indexPlane);
      for (int32_t o = 0; o < 3; ++o) {
        for (int32_t x = 0; x < kWidth; ++x) Dot(o, x, kFourColours[static_cast<std::size_t>((o + x) % 4)]);
      }

      Quantise(level);
      for (int32_t r = 0; r < kPlaneHeight; ++r) {
        const int32_t source = interlace ? r : r / 2;
        for (int32_t c = 0; c < kPlaneWidth; ++c) {
          const bool painted = source < 3 && c < kWidth;
          ASSERT_EQ(planes->indexPlane[r][c], painted ? (source + c) % 4 : kUntouched) << r << "," << c;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The preview: bottom-up BGR pixels after the 54-byte header, the picture in
// the top-left corner on black.

TEST_F(PairQuantiserTest, PreviewPaintsOnlyThePictureArea) {
  struct Case {
    bool interlace;
    int32_t height;  // displayed on 60 rows either way
  };
  for (const Case c : {Case{true, 60}, Case{false, 30}}) {
    SCOPED_TRACE(c.interlace ? "interlace on" : "interlace off");
    settings.interlace = c.interlace;
    Picture(100, c.height);
    UsePalette(kFourColours);
    // Indices everywhere, so that reading past the picture would show.
    for (int32_t r = 0; r < kPlaneHeight; ++r) {
      for (int32_t col = 0; col < kPlaneWidth; ++col) planes->indexPlane[r][col] = static_cast<uint8_t>((r * 7 + col) % 4);
    }
    for (int i = 0; i < kBitmapHeaderSize; ++i) planes->previewBitmap[static_cast<std::size_t>(i)] = 0xAB;

    Render();
    for (int i = 0; i < kBitmapHeaderSize; ++i) ASSERT_EQ(planes->previewBitmap[static_cast<std::size_t>(i)], 0xAB);
    for (int32_t r = 0; r < kPlaneHeight; ++r) {
      for (int32_t col = 0; col < kPlaneWidth; ++col) {
        const std::size_t at = 54 + static_cast<std::size_t>(423 - r) * 1536 + 3 * static_cast<std::size_t>(col);
        Rgb expected{0, 0, 0};
        if (r < 60 && col < 100) expected = kFourColours[static_cast<std::size_t>((r * 7 + col) % 4)];
        ASSERT_EQ(planes->previewBitmap[at], expected[2]) << r << "," << col;
        ASSERT_EQ(planes->previewBitmap[at + 1], expected[1]) << r << "," << col;
        ASSERT_EQ(planes->previewBitmap[at + 2], expected[0]) << r << "," << col;
      }
    }
  }
}

// With interlace off the preview shows every picture line twice.
TEST_F(PairQuantiserTest, InterlaceOffPreviewDoublesEveryLine) {
  settings.interlace = false;
  Picture(8, 2);
  UsePalette(kFourColours);
  for (int32_t x = 0; x < 8; ++x) {
    Dot(0, x, kFourColours[static_cast<std::size_t>(x % 4)]);
    Dot(1, x, kFourColours[static_cast<std::size_t>(3 - x % 4)]);
  }

  Quantise(BestVectorLevel());
  Render();
  const auto row = [&](int32_t r) {
    const auto start = planes->previewBitmap.begin() + 54 + (423 - r) * 1536;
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
