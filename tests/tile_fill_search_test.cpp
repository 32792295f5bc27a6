// The tile fill's fast search (lists of candidates per cell of the target
// space) against the plain walk over every candidate, on pictures and
// palettes chosen to reach its corners: targets on cell borders and at the
// ends of the range (pair sums of 0 and 510), blocks whose targets spread
// over the whole range, equal palette entries and other ties, 2 to 16
// colours, random mix flags and thresholds, blocks of 2 and 4 lines, and
// more cells than the lists have room for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "engine/mix_pair_table.h"
#include "engine/pattern_table.h"
#include "engine/reference/tile_fill.h"
#include "engine/tile_fill.h"
#include "tests/support/pictures.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

using test::Random;

enum class Colours {
  kLevels,     // levels of the V9938, often equal entries
  kAnyValue,   // any value 0..255 per channel
  kClustered,  // within one level of a centre, so that every pair mixes
  kEqual,      // all entries the same
  kGrey,       // on the grey axis, many equal distances
};

enum class Picture {
  kFlatBlocks,  // each block one random colour with a little noise
  kBorders,     // block colours on and next to cell borders and range ends
  kSpread,      // flat blocks with one channel wild on one line: targets over the whole range
  kEdges,       // block means and dot-pair sums on the last value of a cell
  kGradient,    // smooth ramps
};

enum class Flags { kBuilt, kRandom, kAllOnes };

struct Case {
  const char* name;
  int32_t width, height;
  bool interlace;
  int32_t colourCount;
  int32_t threshold;  // -1: the one that goes with the colour count
  Colours colours;
  Picture picture;
  Flags flags;
  uint64_t seed;
};

constexpr Case kCases[] = {
    {"2 colours", 64, 40, 1, 2, -1, Colours::kLevels, Picture::kFlatBlocks, Flags::kBuilt, 1},
    {"2 colours, 2 lines", 64, 41, 0, 2, -1, Colours::kAnyValue, Picture::kBorders, Flags::kBuilt, 2},
    {"3 equal", 36, 24, 1, 3, -1, Colours::kEqual, Picture::kFlatBlocks, Flags::kBuilt, 3},
    {"4 levels", 100, 50, 1, 4, -1, Colours::kLevels, Picture::kBorders, Flags::kBuilt, 4},
    {"4 grey", 60, 30, 0, 4, -1, Colours::kGrey, Picture::kFlatBlocks, Flags::kRandom, 5},
    {"5 any", 100, 53, 1, 5, 200, Colours::kAnyValue, Picture::kSpread, Flags::kRandom, 6},
    {"7 clustered", 128, 64, 1, 7, -1, Colours::kClustered, Picture::kFlatBlocks, Flags::kBuilt, 7},
    {"8 levels", 128, 66, 0, 8, -1, Colours::kLevels, Picture::kSpread, Flags::kBuilt, 8},
    {"9 grey", 96, 48, 1, 9, 255, Colours::kGrey, Picture::kBorders, Flags::kRandom, 9},
    {"12 any", 120, 61, 1, 12, -1, Colours::kAnyValue, Picture::kGradient, Flags::kBuilt, 10},
    {"16 levels", 128, 64, 1, 16, -1, Colours::kLevels, Picture::kFlatBlocks, Flags::kBuilt, 11},
    {"2 grey, edges", 128, 64, 1, 2, -1, Colours::kGrey, Picture::kEdges, Flags::kBuilt, 18},
    {"6 clustered, edges", 128, 64, 0, 6, -1, Colours::kClustered, Picture::kEdges, Flags::kAllOnes, 19},
    {"16 grey, edges", 160, 96, 1, 16, 255, Colours::kGrey, Picture::kEdges, Flags::kAllOnes, 20},
    {"16 any, edges", 128, 64, 1, 16, -1, Colours::kAnyValue, Picture::kEdges, Flags::kRandom, 21},
    {"3 any, spread", 128, 64, 1, 3, -1, Colours::kAnyValue, Picture::kSpread, Flags::kBuilt, 22},
    {"16 levels, spread", 128, 64, 1, 16, 255, Colours::kLevels, Picture::kSpread, Flags::kAllOnes, 23},
    {"16 levels, 2 lines", 128, 70, 0, 16, -1, Colours::kLevels, Picture::kBorders, Flags::kRandom, 12},
    {"16 clustered", 92, 48, 1, 16, -1, Colours::kClustered, Picture::kSpread, Flags::kAllOnes, 13},
    {"16 equal", 40, 16, 1, 16, -1, Colours::kEqual, Picture::kBorders, Flags::kRandom, 14},
    {"16 grey", 64, 64, 1, 16, 255, Colours::kGrey, Picture::kGradient, Flags::kRandom, 15},
    // Every pair mixes at every level: long lists.
    {"16 any, all pairs", 64, 32, 1, 16, 255, Colours::kAnyValue, Picture::kBorders, Flags::kAllOnes, 16},
    // Thousands of blocks of unrelated colours: more cells than room for
    // their lists.
    {"16 any, many cells", 160, 160, 1, 16, 255, Colours::kAnyValue, Picture::kFlatBlocks, Flags::kAllOnes, 17},
};

constexpr int32_t kBorderValues[] = {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 95, 96, 127,
                                     128, 129, 159, 160, 191, 192, 223, 224, 239, 240, 254, 255};

void Paint(test::StagePlanes& c, const Case& k) {
  Random random(k.seed * 7919);
  std::memset(c.workGrid, 0, sizeof c.workGrid);
  std::memset(c.tilePlane, 0, sizeof c.tilePlane);
  c.size = {k.width, k.height};
  const int32_t lines = k.interlace ? 4 : 2;
  for (int32_t y0 = 0; y0 < k.height; y0 += lines) {
    for (int32_t x0 = 0; x0 < k.width; x0 += 4) {
      int32_t colour[3], other[3];
      for (int ch = 0; ch < 3; ++ch) {
        colour[ch] = static_cast<int32_t>(random.Below(256));
        other[ch] = static_cast<int32_t>(random.Below(256));
        if (k.picture == Picture::kBorders) {
          colour[ch] = kBorderValues[random.Below(std::size(kBorderValues))];
          other[ch] = kBorderValues[random.Below(std::size(kBorderValues))];
        }
        if (k.picture == Picture::kEdges) {
          // Means on 32 a or 32 a + 31, 32 a + 63 (ends of cells 32 or 64
          // wide); dot pairs 16 b + 15 and 16 b + 16 summing to 32 b + 31.
          const int32_t a = static_cast<int32_t>(random.Below(7));
          const int32_t ends[3] = {32 * a, 32 * a + 31, 32 * a + 63};
          colour[ch] = ends[random.Below(3)];
          other[ch] = 16 * static_cast<int32_t>(random.Below(15)) + 15;
        }
      }
      const int32_t wild = static_cast<int32_t>(random.Below(3));
      const bool pairs = random.Below(2) == 0;
      for (int32_t y = y0; y < std::min(y0 + lines, k.height); ++y) {
        for (int32_t x = x0; x < x0 + 4; ++x) {
          for (int ch = 0; ch < 3; ++ch) {
            int32_t v = colour[ch];
            switch (k.picture) {
              case Picture::kFlatBlocks:
                v += static_cast<int32_t>(random.Below(5)) - 2;
                break;
              case Picture::kBorders:
                // Now and then a dot of another border value: dot pairs
                // straddle borders and the block may stop being flat.
                if (random.Below(6) == 0) v = other[ch];
                break;
              case Picture::kSpread:
                // The other channels keep the block flat.
                if (ch == wild && y - y0 == 1) v = random.Below(2) == 0 ? 0 : 255;
                break;
              case Picture::kEdges:
                if (pairs) v = other[ch] + (x - x0) % 2;
                break;
              case Picture::kGradient:
                v = (x * 2 + y * 3 + ch * 50) % 256;
                break;
            }
            c.workGrid[y][x][ch] = std::clamp(v, 0, 255);
          }
        }
      }
    }
  }
}

void ChoosePalette(test::StagePlanes& c, const Case& k) {
  Random random(k.seed * 104729);
  const int32_t centre = static_cast<int32_t>(random.Below(6)) + 1;
  const int32_t equal = static_cast<int32_t>(random.Below(8));
  for (int32_t i = 0; i < kPaletteEntries; ++i) {
    const int32_t grey = static_cast<int32_t>(random.Below(8));
    for (int ch = 0; ch < 3; ++ch) {
      int32_t level = static_cast<int32_t>(random.Below(8));
      if (k.colours == Colours::kClustered) level = centre - 1 + static_cast<int32_t>(random.Below(3));
      if (k.colours == Colours::kEqual) level = equal;
      if (k.colours == Colours::kGrey) level = grey;
      c.palette[i].levels[ch] = i < k.colourCount ? level : 0;
      c.palette[i].rgb8[ch] = c.palette[i].levels[ch] * 255 / 7;
      if (k.colours == Colours::kAnyValue && i < k.colourCount)
        c.palette[i].rgb8[ch] = static_cast<int32_t>(random.Below(256));
    }
  }
}

void SetFlags(test::StagePlanes& c, const Case& k) {
  Random random(k.seed * 15485863);
  BuildMixPairTable(c.palette, k.colourCount, c.mixPairTable);
  for (auto& row : c.mixPairTable) {
    for (int32_t& flag : row) {
      if (k.flags == Flags::kRandom) flag = static_cast<int32_t>(random.Below(2));
      if (k.flags == Flags::kAllOnes) flag = 1;
    }
  }
}

class TileFillSearch : public ::testing::TestWithParam<Case> {};

TEST_P(TileFillSearch, MatchesThePlainWalk) {
  if (!CanRun(VectorLevel::kAvx2)) GTEST_SKIP() << "this processor has no AVX2: nothing to compare";
  const Case& k = GetParam();
  auto fast = std::make_unique<test::StagePlanes>();
  auto plain = std::make_unique<test::StagePlanes>();
  int64_t taken = 0;
  for (test::StagePlanes* c : {fast.get(), plain.get()}) {
    c->settings.tiles = true;
    c->settings.interlace = k.interlace;
    c->settings.colourCount = k.colourCount;
    Paint(*c, k);
    ChoosePalette(*c, k);
    c->pairThreshold = k.threshold >= 0 ? k.threshold : PairThresholdFor(k.colourCount);
    BuildPatternTable(k.interlace, c->patternTable);
    SetFlags(*c, k);
  }
  FillTilesAvx2(fast->TileFill(), fast->tileFillSpace, fast->tilePlane);
  reference::FillTiles(plain->TileFill(), plain->tilePlane);
  for (int32_t y = 0; y < kPlaneHeight; ++y) {
    for (int32_t x = 0; x < kPlaneWidth; ++x) {
      taken += plain->tilePlane[y][x] != 0;
      if (fast->tilePlane[y][x] != plain->tilePlane[y][x]) {
        ADD_FAILURE() << "row " << y << ", column " << x << ": " << fast->tilePlane[y][x] << " instead of "
                      << plain->tilePlane[y][x];
        return;
      }
    }
  }
  // Cases of all-equal entries tile nothing (a single colour matches every
  // block); the others must tile something to mean anything.
  if (k.colours != Colours::kEqual) {
    EXPECT_GT(taken, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TileFillSearch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace pixolo
