#include "engine/palette_search.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/colour_statistics.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

constexpr PaletteMode kModeA = PaletteMode::kA, kModeB = PaletteMode::kB;

using Levels = std::array<int32_t, 3>;
constexpr Levels kBlack{0, 0, 0};
constexpr Levels kWhite{7, 7, 7};

// A run of dots of one cube colour.
struct DotRun {
  Levels levels;
  int32_t dots;
};

class PaletteSearchTest : public ::testing::Test {
 protected:
  // Lays the runs row by row into a picture `w` dots wide (the runs must fill
  // whole rows), each dot in the middle of its colour's 8-bit range, then
  // builds the statistics and searches the palette.
  void Convert(int32_t w, std::initializer_list<DotRun> runs) {
    int32_t position = 0;
    for (const DotRun& run : runs) {
      for (int32_t n = 0; n < run.dots; ++n, ++position) {
        int32_t* cell = planes->workGrid[position / w][position % w];
        for (int32_t ch = 0; ch < 3; ++ch) cell[ch] = run.levels[ch] * 32 + 16;
      }
    }
    ASSERT_EQ(position % w, 0);
    planes->size = {w, position / w};
    BuildDistanceTable(DistanceMeasureOf(settings.paletteMode), planes->distanceTable);
    BuildHistogram(planes->workGrid, planes->size, settings.paletteMode, planes->histogram);
    passes = SearchPalette(planes->histogram, planes->distanceTable, planes->PaletteSearch(),
                           planes->paletteSearchSpace, planes->palette);
  }

  void ExpectPalette(const std::vector<Levels>& expected) {
    for (int32_t i = 0; i < kPaletteEntries; ++i) {
      SCOPED_TRACE(i);
      const PaletteEntry& entry = planes->palette[i];
      // Entries past colourCount are black in both forms.
      const Levels levels = i < static_cast<int32_t>(expected.size()) ? expected[i] : kBlack;
      EXPECT_EQ(entry.levels, levels);
      for (int32_t ch = 0; ch < 3; ++ch) EXPECT_EQ(entry.rgb8[ch], levels[ch] * 255 / 7);
    }
  }

  std::unique_ptr<test::StagePlanes> planes = std::make_unique<test::StagePlanes>();
  ConversionSettings& settings = planes->settings;
  PaletteSearchPasses passes;
};

// A colour that is neither black nor white and that no mix of a lower cube
// colour with black can stand for (its red level 2 only comes from red 2).
constexpr Levels kX{2, 5, 3};

TEST_F(PaletteSearchTest, FourColoursPaletteModeA) {
  struct Case {
    const char* name;
    Levels pictureColour;
    bool colourZeroBlack, forceWhite;
    std::vector<Levels> palette;
    int32_t firstPasses, secondPasses;
  };
  const Case kCases[] = {
      // Once X is in the palette every trial costs 0 and black, tried first,
      // wins for the other entries; the second pass confirms.
      {"one colour", kX, 0, 0, {kX, kBlack, kBlack, kBlack}, 2, 0},
      {"one colour, colour 0 black", kX, 1, 0, {kBlack, kX, kBlack, kBlack}, 2, 0},
      // A white entry 0 is never moved; any other white goes last.
      {"all white", kWhite, 0, 0, {kWhite, kBlack, kBlack, kBlack}, 2, 0},
      {"all white, colour 0 black", kWhite, 1, 0, {kBlack, kBlack, kBlack, kWhite}, 2, 0},
      // All black leaves the midpoint table at its cleared all-black state: one
      // pass. Forced white then takes the first searched entry, and the second
      // search compares first against the palette without white: two passes.
      {"all black", kBlack, 0, 0, {kBlack, kBlack, kBlack, kBlack}, 1, 0},
      {"all black, forced white", kBlack, 0, 1, {kWhite, kBlack, kBlack, kBlack}, 1, 2},
      {"all black, forced white, colour 0 black", kBlack, 1, 1, {kBlack, kBlack, kBlack, kWhite}, 1, 2},
      // White found by the search is not forced a second time.
      {"all white, forced white", kWhite, 1, 1, {kBlack, kBlack, kBlack, kWhite}, 2, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    settings = ConversionSettings{};
    settings.colourCount = 4;
    settings.paletteMode = kModeA;
    settings.colourZeroBlack = c.colourZeroBlack;
    settings.forceWhite = c.forceWhite;
    Convert(8, {{c.pictureColour, 64}});
    ExpectPalette(c.palette);
    EXPECT_EQ(passes.first, c.firstPasses);
    EXPECT_EQ(passes.second, c.secondPasses);
  }
}

TEST_F(PaletteSearchTest, ForcedWhiteWithTwoColoursLeavesNothingToSearch) {
  settings.colourCount = 2;
  settings.colourZeroBlack = true;
  settings.forceWhite = true;
  Convert(8, {{kX, 64}});
  // The first search puts X into entry 1; forced white overwrites it, and the
  // second search, with no entry left, stops after its second comparison.
  ExpectPalette({kBlack, kWhite});
  EXPECT_EQ(passes.first, 2);
  EXPECT_EQ(passes.second, 2);
}

// P = (3, 1, 5) with 50 dots and Q = (7, 7, 6) with 10 dots weigh, in mode B,
// trunc(ln(50^5 + 1) * 100) = 1956 and trunc(ln(10^5 + 1) * 100) = 1151.
// With three colours, colour 0 not black and forced white, the search ends at
// white, (2, 0, 5), (7, 7, 3): the quarter mixes (W + 3 * (2, 0, 5)) >> 2 = P
// and (3 * W + (7, 7, 3)) >> 2 = Q, so the palette costs nothing. The order:
//
// First search, pass 1 (greedy). Entry 0 alone: the cost splits by channel;
// red 5 (1956*16 + 1151*16), green 4 (3107*81), blue 5 (1151) give (5, 4, 5),
// 302530. Entry 1 = (3, 0, 5): its mix (e0 + 3 * e1) >> 2 is P, and Q is
// left at distance 16 + 81 + 1 = 98 from e0: 1151 * 98 = 112798. Entry 2: Q
// needs red 7, which no mix with e0 or e1 reaches, so Q itself (7, 7, 6) is the
// only trial of cost 0.
// Pass 2. Entry 0, with e1 = (3, 0, 5) and e2 = Q: Q is covered; P must come
// from the trial. Red levels 0 and 1 never give a red 3; with red 2 only
// (3 * c + Q) >> 2 does, and that needs green 0 and blue 5: (2, 0, 5). Entry 1:
// (3 * e0 + e2) >> 2 = P already, so every trial costs 0 and black wins.
// Entry 2: Q again needs red 7 from the trial itself: (7, 7, 6).
// Pass 3 repeats the same choices (e1 black gives no red 3 either), the
// palette (2, 0, 5), black, (7, 7, 6) is unchanged: three passes, no white.
//
// Forced white goes into entry 0; the second search covers entries 1 and 2.
// Pass 1, entry 1 (e0 = W, e2 = (7, 7, 6)): as above, red 2 with
// (3 * c + W) >> 2 = P needs green 0, blue 5: (2, 0, 5). Entry 2: P is now
// (W + 3 * e1) >> 2; Q needs red and green 7 from the trial, and the lowest
// blue is 3 through (3 * W + c) >> 2: (7, 7, 3). Pass 2 changes nothing
// (against e2 = (7, 7, 3) blue 5 still wins for entry 1): two passes. A white
// entry 0 stays where it is.
TEST_F(PaletteSearchTest, FindsEntriesWhoseQuarterMixesAreThePictureColours) {
  settings.colourCount = 3;
  settings.colourZeroBlack = false;
  settings.forceWhite = true;
  settings.paletteMode = kModeB;
  Convert(10, {{{3, 1, 5}, 50}, {{7, 7, 6}, 10}});
  ExpectPalette({kWhite, {2, 0, 5}, {7, 7, 3}});
  EXPECT_EQ(planes->palette[1].rgb8, (std::array<int32_t, 3>{72, 0, 182}));
  EXPECT_EQ(planes->palette[2].rgb8, (std::array<int32_t, 3>{255, 255, 109}));
  EXPECT_EQ(passes.first, 3);
  EXPECT_EQ(passes.second, 2);
}

TEST_F(PaletteSearchTest, SixteenColoursOfAOneColourPicture) {
  // From the second pass on all sixteen entries are active and every trial
  // builds the full list of 376 colours; X stays in entry 0, the rest black.
  settings.colourCount = 16;
  settings.colourZeroBlack = false;
  Convert(8, {{kX, 64}});
  std::vector<Levels> expected(16, kBlack);
  expected[0] = kX;
  ExpectPalette(expected);
  EXPECT_EQ(passes.first, 2);
}

TEST_F(PaletteSearchTest, RebuildsThePaletteFromBlackOnEveryRun) {
  // A previous run's entries past colourCount must not survive.
  settings.colourCount = 4;
  settings.colourZeroBlack = false;
  Convert(8, {{kX, 32}, {kWhite, 32}});
  settings.colourCount = 2;
  settings.colourZeroBlack = true;
  Convert(8, {{kBlack, 64}});
  ExpectPalette({kBlack, kBlack});
}

}  // namespace
}  // namespace pixolo
