#include "engine/tile_fill.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/mix_pair_table.h"
#include "engine/pattern_table.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

using Colour = std::array<int32_t, 3>;

constexpr Colour kBlack = {0, 0, 0};
constexpr Colour kWhite = {255, 255, 255};
constexpr Colour kGrey127 = {127, 127, 127};

// Each case runs the stage at every vector level the processor has, on the
// same planes.
class TileFillTest : public ::testing::Test {
 protected:
  TileFillTest() { settings.tiles = true; }

  // A picture of the given size, black until painted.
  void Picture(int32_t width, int32_t height, bool interlace) {
    settings.interlace = interlace;
    planes->Clear();
    planes->size = {width, height};
  }

  void Paint(int x, int y, int w, int h, const Colour& colour) {
    for (int row = y; row < y + h; ++row)
      for (int column = x; column < x + w; ++column)
        for (int c = 0; c < 3; ++c) planes->workGrid[row][column][c] = colour[c];
  }

  // Sets the used palette entries (the others black), the threshold that
  // goes with their count, the patterns of the current mode and the flags.
  void Palette(const std::vector<Colour>& colours) {
    settings.colourCount = static_cast<int32_t>(colours.size());
    for (int i = 0; i < kPaletteEntries; ++i)
      planes->palette[i].rgb8 = i < settings.colourCount ? colours[i] : kBlack;
    planes->pairThreshold = PairThresholdFor(settings.colourCount);
    BuildPatternTable(settings.interlace, planes->patternTable);
    BuildMixPairTable(planes->palette, settings.colourCount, planes->mixPairTable);
  }

  // Fills the tile plane at `level`, cleared first.
  void Fill(VectorLevel level) {
    std::memset(planes->tilePlane, 0, sizeof planes->tilePlane);
    FillTiles(planes->TileFill(), planes->tileFillSpace, planes->tilePlane, level);
  }

  // Fills the tiles at every level the processor has and runs `check` on
  // each result.
  template <typename Check>
  void FillAndCheck(Check check) {
    for (VectorLevel level : test::RunnableLevels()) {
      SCOPED_TRACE(NameOf(level));
      Fill(level);
      check();
    }
  }

  int32_t Tile(int x, int y) const { return planes->tilePlane[y][x]; }

  // The tile plane over the 4 columns from (x0, y0), `lines` lines joined by
  // '/': each dot as the digit of its entry, or '.' when it is left free.
  std::string Lines(int x0, int y0, int lines) const {
    std::string text;
    for (int y = y0; y < y0 + lines; ++y) {
      if (y > y0) text += '/';
      for (int x = x0; x < x0 + 4; ++x) {
        const int32_t value = Tile(x, y);
        text += value == 0 ? '.' : value >= 256 && value < 266 ? static_cast<char>('0' + value - 256) : '?';
      }
    }
    return text;
  }

  void ExpectAllFree() const {
    for (int y = 0; y < kPlaneHeight; ++y)
      for (int x = 0; x < kPlaneWidth; ++x) ASSERT_EQ(Tile(x, y), 0) << x << "," << y;
  }

  std::unique_ptr<test::StagePlanes> planes = std::make_unique<test::StagePlanes>();
  ConversionSettings& settings = planes->settings;
};

TEST_F(TileFillTest, WritesNothingWhenTilesAreOff) {
  Picture(16, 8, true);
  Paint(0, 0, 8, 8, kGrey127);
  Palette({kBlack, kWhite});
  settings.tiles = false;
  for (VectorLevel level : test::RunnableLevels()) {
    SCOPED_TRACE(NameOf(level));
    planes->tilePlane[3][5] = 300;
    FillTiles(planes->TileFill(), planes->tileFillSpace, planes->tilePlane, level);
    EXPECT_EQ(Tile(5, 3), 300);
    planes->tilePlane[3][5] = 0;
    ExpectAllFree();
  }
}

TEST_F(TileFillTest, MiddleLevelOfAnUnflaggedPairCanStillPickTheBlock) {
  // Pair (0, 1) may mix only at the middle levels (its flag is 0), and level 8
  // gives 8 * 145 / 16 = 72 exactly; every dot pair (sum 144) is then matched
  // exactly by pair (0, 2) at level 16, so every dot takes entry 2.
  Picture(8, 8, true);
  Paint(0, 0, 8, 8, {72, 72, 72});
  Palette({kBlack, {145, 145, 145}, {72, 72, 72}});
  ASSERT_EQ(planes->mixPairTable[0][1], 0);
  FillAndCheck([&] {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) EXPECT_EQ(Tile(x, y), 258) << x << "," << y;
    EXPECT_EQ(Tile(0, 8), 0);
    EXPECT_EQ(Tile(8, 0), 0);
  });
}

TEST_F(TileFillTest, GreyOnBlackAndWhiteFollowsTheCheckerboard) {
  struct Case {
    bool interlace;
    int lines;                 // block height
    const char* expected;      // one block, lines separated by '/'
  };
  // Interlaced: block level 8 (16 * 127 = 8 * 255 / 16 rounded down) and every
  // dot pair (sum 254) nearest to 8 * 255 / 8 = 255, so pattern 8 lays the
  // pair out. Non-interlaced: levels 4 and pattern 4.
  const Case cases[] = {
      {true, 4, "1010/0101/1010/0101"},
      {false, 2, "0101/1010"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interlace);
    Picture(16, 8, c.interlace);
    Paint(0, 0, 8, 8, kGrey127);
    Palette({kBlack, kWhite});
    FillAndCheck([&] {
      for (int y0 = 0; y0 < 8; y0 += c.lines) {
        EXPECT_EQ(Lines(0, y0, c.lines), c.expected) << "row " << y0;
        EXPECT_EQ(Lines(4, y0, c.lines), c.expected) << "row " << y0;
        // The black half matches entry 0 exactly and is left alone.
        EXPECT_EQ(Lines(8, y0, c.lines), c.lines == 4 ? "..../..../..../...." : "..../....");
        EXPECT_EQ(Lines(12, y0, c.lines), c.lines == 4 ? "..../..../..../...." : "..../....");
      }
    });
  }
}

TEST_F(TileFillTest, BlocksOfOnePaletteColourAreLeftAlone) {
  // White is found first as pair (0, 1) at the last level, black as (0, 0) at
  // level 0: both say a single entry matches, so neither block is tiled.
  for (const bool interlace : {true, false}) {
    SCOPED_TRACE(interlace);
    Picture(8, 8, interlace);
    Paint(0, 0, 4, 8, kWhite);
    Palette({kBlack, kWhite});
    FillAndCheck([&] { ExpectAllFree(); });
  }
}

TEST_F(TileFillTest, DotsFarFromTheBlockMeanStayFree) {
  struct Case {
    int channel;
    int32_t value;  // of the dot at column 1, line 1 of the block
    const char* expected;
  };
  // The other 15 dots are 127. The mean is the channel sum divided by 16:
  // 131 and 132 leave it at 127; 122 and 121 bring it down to 126. A dropped
  // dot's partner keeps its entry.
  const Case cases[] = {
      {0, 131, "1010/0101/1010/0101"},
      {0, 132, "1010/0.01/1010/0101"},
      {2, 122, "1010/0101/1010/0101"},
      {2, 121, "1010/0.01/1010/0101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Picture(8, 8, true);
    Paint(0, 0, 4, 4, kGrey127);
    planes->workGrid[1][1][c.channel] = c.value;
    Palette({kBlack, kWhite});
    FillAndCheck([&] { EXPECT_EQ(Lines(0, 0, 4), c.expected); });
  }
}

TEST_F(TileFillTest, FlatnessCountsSamplesWithin32OfTheMean) {
  // Lines 0 and 1 grey, line 2 black, line 3 white: mean 2036 / 16 = 127 in
  // every channel and exactly 24 of the 48 samples within 32 of it. Each case
  // moves one grey dot's blue by d and takes d back from a white dot, so the
  // mean stays 127.
  struct Case {
    int32_t greyBlue;
    int32_t whiteBlue;
    const char* expected;
  };
  const Case cases[] = {
      {127, 255, "1010/0101/..../...."},
      {159, 223, ".010/0101/..../...."},  // 32 away: still counted, dot itself free
      {160, 222, "..../..../..../...."},  // 33 away: 23 samples, not flat
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.greyBlue);
    Picture(8, 8, true);
    Paint(0, 0, 4, 2, kGrey127);
    Paint(0, 3, 4, 1, kWhite);
    planes->workGrid[0][0][2] = c.greyBlue;
    planes->workGrid[3][0][2] = c.whiteBlue;
    Palette({kBlack, kWhite});
    FillAndCheck([&] { EXPECT_EQ(Lines(0, 0, 4), c.expected); });
  }
}

TEST_F(TileFillTest, BlocksPastTheLastLineReadBlack) {
  // 213 lines: the last block covers lines 212..215. Line 212 of the first
  // block is 16, so the mean is 4 * 16 / 16 = 4, which pair (0, 1) reaches at
  // level 2 (2 * 36 / 16). The black lines below are written with entry 0;
  // line 212 itself is 12 away from the mean and stays free.
  Picture(8, 213, true);
  Paint(0, 212, 4, 1, {16, 16, 16});
  Palette({kBlack, {36, 36, 36}});
  FillAndCheck([&] {
    EXPECT_EQ(Lines(0, 212, 4), "..../0000/0000/0000");
    // The neighbouring block is black and matches entry 0 as it is.
    EXPECT_EQ(Lines(4, 212, 4), "..../..../..../....");
    for (int y = 0; y < 212; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(Tile(x, y), 0) << x << "," << y;
  });
}

TEST_F(TileFillTest, EntriesFartherApartThanTheThresholdAreNeverMixed) {
  // 16 colours allow a difference of at most 90; all entries but 1 are black.
  struct Case {
    int32_t entry1;
    int32_t block;  // entry1 * 8 / 16
    const char* expected;
  };
  const Case cases[] = {
      {90, 45, "1010/0101/1010/0101"},
      {91, 45, "..../..../..../...."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry1);
    Picture(8, 8, true);
    Paint(0, 0, 4, 4, {c.block, c.block, c.block});
    std::vector<Colour> colours(16, kBlack);
    colours[1] = {c.entry1, c.entry1, c.entry1};
    Palette(colours);
    ASSERT_EQ(planes->pairThreshold, 90);
    FillAndCheck([&] { EXPECT_EQ(Lines(0, 0, 4), c.expected); });
  }
}

TEST_F(TileFillTest, UnflaggedPairMixesOnlyAtTheMiddleLevels) {
  // A block of 16 on black and white is level 1 (255 / 16 = 15), each dot
  // pair (32) level 1 too (255 / 8 = 31); without the flag the nearest
  // allowed mix is black alone.
  struct Case {
    int32_t flag;
    const char* expected;
  };
  const Case cases[] = {
      {1, "0000/0100/0000/0000"},
      {0, "..../..../..../...."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    Picture(8, 8, true);
    Paint(0, 0, 4, 4, {16, 16, 16});
    Palette({kBlack, kWhite});
    planes->mixPairTable[0][1] = c.flag;
    FillAndCheck([&] { EXPECT_EQ(Lines(0, 0, 4), c.expected); });
  }
}

TEST_F(TileFillTest, EqualErrorsGoToTheEarliestCandidate) {
  struct Case {
    const char* name;
    std::vector<Colour> palette;
    Colour left, right;  // alternating dots of every block line
    const char* expected;
  };
  const Case cases[] = {
      // Entries 1 and 2 are equal: pair (0, 1) wins over (0, 2).
      {"lowest j", {kBlack, {145, 145, 145}, {145, 145, 145}}, {72, 72, 72}, {72, 72, 72},
       "1010/0101/1010/0101"},
      // Entries 0 and 1 are equal: pair (0, 2) wins over (1, 2).
      {"lowest i", {kBlack, kBlack, {145, 145, 145}}, {72, 72, 72}, {72, 72, 72},
       "2020/0202/2020/0202"},
      // Dots 55 and 56: mean 55 lies 8 from levels 3 and 4 (47 and 63), each
      // dot pair (111) 16 from 95 and 127; level 3 wins both times.
      {"lowest level", {kBlack, kWhite}, {55, 55, 55}, {56, 56, 56}, "0000/0100/0000/0001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture(8, 8, true);
    for (int x = 0; x < 4; x += 2) {
      Paint(x, 0, 1, 4, c.left);
      Paint(x + 1, 0, 1, 4, c.right);
    }
    Palette(c.palette);
    FillAndCheck([&] { EXPECT_EQ(Lines(0, 0, 4), c.expected); });
  }
}

}  // namespace
}  // namespace pixolo
