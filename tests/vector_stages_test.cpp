// The AVX2 kernels of the local contrast, the pair quantiser and the tile
// fill against the plain forms of the stages, on random pictures, carry
// weights, tile claims and palettes (including equal entries, so that ties
// decide), for widths that do and do not fill whole vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "engine/local_contrast.h"
#include "engine/mix_pair_table.h"
#include "engine/pair_quantiser.h"
#include "engine/pattern_table.h"
#include "engine/reference/local_contrast.h"
#include "engine/reference/pair_quantiser.h"
#include "engine/reference/tile_fill.h"
#include "engine/tile_fill.h"
#include "tests/support/pictures.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

using test::Random;

// The planes of the AVX2 kernel and of the plain form.
class VectorStages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CanRun(VectorLevel::kAvx2)) GTEST_SKIP() << "this processor has no AVX2: nothing to compare";
  }

  // Prepares both sets of planes alike.
  template <typename Fill>
  void Both(Fill fill) {
    fill(*fast);
    fill(*plain);
  }

  std::unique_ptr<test::StagePlanes> fast = std::make_unique<test::StagePlanes>();
  std::unique_ptr<test::StagePlanes> plain = std::make_unique<test::StagePlanes>();
};

struct Size {
  int32_t width, height;
};
constexpr Size kSizes[] = {{8, 8}, {12, 9}, {20, 11}, {36, 8}, {100, 30}, {508, 17}, {512, 424}};

// Random colours: smooth areas, hard edges and noise, so that the contrast
// runs from 1 to 255.
void FillPicture(test::StagePlanes& p, const Size& size, uint64_t seed) {
  Random random(seed);
  p.size = {size.width, size.height};
  const int32_t style = static_cast<int32_t>(seed % 3);
  for (int32_t y = 0; y < size.height; ++y) {
    for (int32_t x = 0; x < size.width; ++x) {
      for (int32_t ch = 0; ch < 3; ++ch) {
        int32_t v = 0;
        if (style == 0) v = static_cast<int32_t>(random.Below(256));
        if (style == 1) v = ((x / 5 + y / 3 + ch) % 2) * 255;
        if (style == 2) v = std::min(255, (x * 3 + y * 2 + ch * 40) % 256 + static_cast<int32_t>(random.Below(6)));
        p.workGrid[y][x][ch] = v;
      }
    }
  }
}

TEST_F(VectorStages, LocalContrastMatchesThePlainMeasure) {
  uint64_t seed = 1;
  for (const Size& size : kSizes) {
    for (const bool carry : {false, true}) {
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", carry " << carry);
      const uint64_t s = seed++;
      Both([&](test::StagePlanes& p) { FillPicture(p, size, s); });
      MeasureContrastAvx2(fast->size, carry, fast->workGrid, fast->carryWeightPlane);
      reference::MeasureContrast(plain->size, carry, plain->workGrid, plain->carryWeightPlane);
      bool same = true;
      for (int32_t y = 0; y < size.height && same; ++y) {
        for (int32_t x = 0; x < size.width && same; ++x) {
          same = fast->workGrid[y][x][kContrast] == plain->workGrid[y][x][kContrast] &&
                 fast->carryWeightPlane[y][x] == plain->carryWeightPlane[y][x];
          EXPECT_TRUE(same) << "at row " << y << ", column " << x;
        }
      }
    }
  }
}

// Every picture size with every colour count, interlace on and off in turn
// by seed (sizes too high for non-interlaced pictures skip their turn off).
// `body` gets the case and its seed, with the settings already set.
template <typename Body>
void ForEachCase(test::StagePlanes& fast, test::StagePlanes& plain,
                 std::initializer_list<int32_t> colourCounts, uint64_t seed, Body body) {
  for (const Size& size : kSizes) {
    for (int32_t colourCount : colourCounts) {
      const bool interlace = seed % 2 == 1;
      if (!interlace && size.height > kNonInterlacedMaxHeight) {
        ++seed;
        continue;
      }
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", colours "
                                      << colourCount << ", interlace " << interlace);
      for (test::StagePlanes* p : {&fast, &plain}) {
        p->settings.colourCount = colourCount;
        p->settings.interlace = interlace;
      }
      body(size, colourCount, seed++);
    }
  }
}

TEST_F(VectorStages, PairQuantiserMatchesThePlainOne) {
  ForEachCase(*fast, *plain, {2, 3, 4, 9, 16}, 100, [&](const Size& size, int32_t colourCount, uint64_t s) {
    Both([&](test::StagePlanes& p) {
      Random random(s);
      std::memset(p.indexPlane, 0, sizeof p.indexPlane);
      FillPicture(p, size, s);
      for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
          p.carryWeightPlane[y][x] = static_cast<int32_t>(random.Below(255));
          // Now and then a dot claimed by the tile fill.
          p.tilePlane[y][x] = random.Below(5) == 0 ? 256 + static_cast<int32_t>(random.Below(colourCount)) : 0;
        }
      }
      for (int32_t i = 0; i < kPaletteEntries; ++i) {
        // Entries drawn from a few levels, so that some are equal.
        for (int32_t ch = 0; ch < 3; ++ch) p.palette[i].rgb8[ch] = static_cast<int32_t>(random.Below(8)) * 255 / 7;
      }
    });
    QuantisePairsAvx2(fast->PairQuantiser(), fast->indexPlane);
    reference::QuantisePairs(plain->PairQuantiser(), plain->indexPlane);
    EXPECT_EQ(std::memcmp(fast->indexPlane, plain->indexPlane, sizeof fast->indexPlane), 0);
  });
}

TEST_F(VectorStages, TileFillMatchesThePlainOne) {
  int64_t claimed = 0;  // dots the tile fill took, over all cases
  fast->settings.tiles = plain->settings.tiles = true;
  ForEachCase(*fast, *plain, {2, 4, 7, 16}, 500, [&](const Size& size, int32_t colourCount, uint64_t s) {
    Both([&](test::StagePlanes& p) {
      Random random(s);
      std::memset(p.tilePlane, 0, sizeof p.tilePlane);
      std::memset(p.workGrid, 0, sizeof p.workGrid);
      p.size = {size.width, size.height};
      // Flat patches of random colours with a little noise.
      for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
          for (int32_t ch = 0; ch < 3; ++ch) {
            const int32_t patch = ((x / 12) * 7 + (y / 10) * 3 + ch * 5) % 9;
            p.workGrid[y][x][ch] = std::min(255, patch * 29 + static_cast<int32_t>(random.Below(7)));
          }
        }
      }
      for (int32_t i = 0; i < kPaletteEntries; ++i) {
        for (int32_t ch = 0; ch < 3; ++ch) {
          p.palette[i].levels[ch] = i < colourCount ? static_cast<int32_t>(random.Below(8)) : 0;
          p.palette[i].rgb8[ch] = p.palette[i].levels[ch] * 255 / 7;
        }
      }
      p.pairThreshold = PairThresholdFor(colourCount);
      BuildPatternTable(p.settings.interlace, p.patternTable);
      BuildMixPairTable(p.palette, colourCount, p.mixPairTable);
    });
    FillTilesAvx2(fast->TileFill(), fast->tileFillSpace, fast->tilePlane);
    reference::FillTiles(plain->TileFill(), plain->tilePlane);
    EXPECT_EQ(std::memcmp(fast->tilePlane, plain->tilePlane, sizeof fast->tilePlane), 0);
    for (int32_t y = 0; y < size.height; ++y) {
      for (int32_t x = 0; x < size.width; ++x) claimed += plain->tilePlane[y][x] >= 256;
    }
  });
  // The pictures are flat enough for the tile fill to take many dots.
  EXPECT_GT(claimed, 10000);
}

}  // namespace
}  // namespace pixolo
