// The vector versions of the local contrast, the pair quantiser and the tile
// fill against their plain versions, on random pictures, carry weights, tile claims and
// palettes (including equal entries, so that ties decide), for widths that do
// and do not fill whole vectors.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "bench/reference_pictures.h"
#include "engine/image_converter.h"
#include "files/scratch_pool.h"

namespace pixolo {
namespace {

using reference::Random;
using VectorLevel = ImageConverter::VectorLevel;

struct Pair {
  Pair() {
    vector = std::make_unique<ImageConverter>(files, settings, pool);
    plain = std::make_unique<ImageConverter>(files, settings, pool);
    plain->vectorLevel = VectorLevel::kScalar;
  }
  FileList files;
  ConversionSettings settings;
  ScratchPool pool;
  std::unique_ptr<ImageConverter> vector, plain;

  template <typename Fill>
  void Both(Fill fill) {
    fill(*vector);
    fill(*plain);
  }
};

struct Size {
  int32_t width, height;
};
constexpr Size kSizes[] = {{8, 8}, {12, 9}, {20, 11}, {36, 8}, {100, 30}, {508, 17}, {512, 424}};

// Random colours: smooth areas, hard edges and noise, so that the contrast
// runs from 1 to 255.
void FillPicture(ImageConverter& c, const Size& size, uint64_t seed) {
  Random random(seed);
  c.width = size.width;
  c.height = size.height;
  const int32_t style = static_cast<int32_t>(seed % 3);
  for (int32_t y = 0; y < size.height; ++y) {
    for (int32_t x = 0; x < size.width; ++x) {
      for (int32_t ch = 0; ch < 3; ++ch) {
        int32_t v = 0;
        if (style == 0) v = static_cast<int32_t>(random.Below(256));
        if (style == 1) v = ((x / 5 + y / 3 + ch) % 2) * 255;
        if (style == 2) v = std::min(255, (x * 3 + y * 2 + ch * 40) % 256 + static_cast<int32_t>(random.Below(6)));
        c.workGrid[y][x][ch] = v;
      }
    }
  }
}

TEST(VectorStages, LocalContrastMatchesThePlainMeasure) {
  Pair pair;
  uint64_t seed = 1;
  for (const Size& size : kSizes) {
    for (int32_t carry = 0; carry < 2; ++carry) {
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", carry " << carry);
      pair.settings.intermediateColours = carry;
      const uint64_t s = seed++;
      pair.Both([&](ImageConverter& c) {
        FillPicture(c, size, s);
        c.MeasureContrast();
      });
      bool same = true;
      for (int32_t y = 0; y < size.height && same; ++y) {
        for (int32_t x = 0; x < size.width && same; ++x) {
          same = pair.vector->workGrid[y][x][kContrast] == pair.plain->workGrid[y][x][kContrast] &&
                 pair.vector->carryWeightPlane[y][x] == pair.plain->carryWeightPlane[y][x];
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
void ForEachCase(Pair& pair, std::initializer_list<int32_t> colourCounts, uint64_t seed, Body body) {
  for (const Size& size : kSizes) {
    for (int32_t colourCount : colourCounts) {
      const int32_t interlace = static_cast<int32_t>(seed % 2);
      if (interlace == 0 && size.height > kNonInterlacedMaxHeight) {
        ++seed;
        continue;
      }
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", colours "
                                      << colourCount << ", interlace " << interlace);
      pair.settings.colourCount = colourCount;
      pair.settings.interlace = interlace;
      body(size, colourCount, seed++);
    }
  }
}

TEST(VectorStages, PairQuantiserMatchesThePlainOne) {
  Pair pair;
  ForEachCase(pair, {2, 3, 4, 9, 16}, 100, [&](const Size& size, int32_t colourCount, uint64_t s) {
    pair.Both([&](ImageConverter& c) {
      Random random(s);
      std::memset(c.indexPlane, 0, sizeof c.indexPlane);
      FillPicture(c, size, s);
      for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
          c.carryWeightPlane[y][x] = static_cast<int32_t>(random.Below(255));
          // Now and then a dot claimed by the tile fill.
          c.tilePlane[y][x] = random.Below(5) == 0 ? 256 + static_cast<int32_t>(random.Below(colourCount)) : 0;
        }
      }
      for (int32_t i = 0; i < kPaletteEntries; ++i) {
        // Entries drawn from a few levels, so that some are equal.
        for (int32_t ch = 0; ch < 3; ++ch) c.palette[i].rgb8[ch] = static_cast<int32_t>(random.Below(8)) * 255 / 7;
      }
      c.QuantisePairs();
    });
    EXPECT_EQ(std::memcmp(pair.vector->indexPlane, pair.plain->indexPlane, sizeof pair.vector->indexPlane), 0);
  });
}

TEST(VectorStages, TileFillMatchesThePlainOne) {
  Pair pair;
  pair.settings.tiles = 1;
  int64_t claimed = 0;  // dots the tile fill took, over all cases
  ForEachCase(pair, {2, 4, 7, 16}, 500, [&](const Size& size, int32_t colourCount, uint64_t s) {
    pair.Both([&](ImageConverter& c) {
      Random random(s);
      std::memset(c.tilePlane, 0, sizeof c.tilePlane);
      std::memset(c.workGrid, 0, sizeof c.workGrid);
      c.width = size.width;
      c.height = size.height;
      // Flat patches of random colours with a little noise.
      for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
          for (int32_t ch = 0; ch < 3; ++ch) {
            const int32_t patch = ((x / 12) * 7 + (y / 10) * 3 + ch * 5) % 9;
            c.workGrid[y][x][ch] = std::min(255, patch * 29 + static_cast<int32_t>(random.Below(7)));
          }
        }
      }
      for (int32_t i = 0; i < kPaletteEntries; ++i) {
        for (int32_t ch = 0; ch < 3; ++ch) {
          c.palette[i].levels[ch] = i < colourCount ? static_cast<int32_t>(random.Below(8)) : 0;
          c.palette[i].rgb8[ch] = c.palette[i].levels[ch] * 255 / 7;
        }
      }
      c.pairThreshold = ImageConverter::PairThresholdFor(colourCount);
      c.BuildPatternTable();
      c.BuildMixPairTable();
      c.FillTiles();
    });
    EXPECT_EQ(std::memcmp(pair.vector->tilePlane, pair.plain->tilePlane, sizeof pair.vector->tilePlane), 0);
    for (int32_t y = 0; y < size.height; ++y) {
      for (int32_t x = 0; x < size.width; ++x) claimed += pair.plain->tilePlane[y][x] >= 256;
    }
  });
  // The pictures are flat enough for the tile fill to take many dots.
  EXPECT_GT(claimed, 10000);
}

}  // namespace
}  // namespace pixolo
