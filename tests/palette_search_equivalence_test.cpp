// The engine's palette search against the plain one (every trial costed in
// full, empty bins skipped): the same levels and the same pass counts on pictures of several
// kinds, on random histograms and on histograms built so that many trials
// cost the same, for every colour making, with and without colour 0 black and
// forced white, and with every set of vector instructions.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/reference_palette_search.h"
#include "bench/reference_pictures.h"
#include "engine/image_converter.h"
#include "files/scratch_pool.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

using reference::PictureKind;
using reference::Random;
using VectorLevel = ImageConverter::VectorLevel;

class PaletteSearchEquivalence : public ::testing::Test, protected test::ConverterFixture {
 protected:
  // Loads a synthetic picture into the work grid and builds its statistics.
  void UsePicture(PictureKind kind, int32_t width, int32_t height, uint32_t seed) {
    const std::string path = dir.File("picture.bmp");
    test::WriteBytes(path, reference::MakePicture(kind, width, height, seed));
    ASSERT_EQ(converter->LoadSource(path), LoadError::kNone);
    pool.Release();
    converter->BuildColourStatistics();
  }

  // Builds the distance table of the current mode and puts `weights` in
  // place of the histogram.
  void UseHistogram(const std::array<int32_t, kCubeColours>& weights) {
    converter->width = 0;
    converter->height = 0;
    converter->BuildColourStatistics();
    for (int32_t bin = 0; bin < kCubeColours; ++bin) converter->histogram[bin] = weights[bin];
  }

  // Runs the plain search and the engine's, with each of `levels`, on the
  // converter's histogram and compares them.
  void ExpectSameAsPlain(std::initializer_list<VectorLevel> levels = {VectorLevel::kBest}) {
    const reference::PaletteSearchResult plain =
        reference::SearchPalette(converter->histogram, converter->distanceTable, settings,
                                 reference::BinVisit::kSkipEmpty);
    for (VectorLevel level : levels) {
      SCOPED_TRACE(testing::Message() << "colours " << settings.colourCount << ", mode "
                                      << settings.paletteMode << ", colour 0 black "
                                      << settings.colourZeroBlack << ", forced white "
                                      << settings.forceWhite << ", vector level "
                                      << static_cast<int>(level));
      converter->vectorLevel = level;
      converter->SearchPalette();
      for (int32_t i = 0; i < kPaletteEntries; ++i) {
        EXPECT_EQ(converter->palette[i].levels, plain.levels[i]) << "entry " << i;
      }
      EXPECT_EQ(converter->firstSearchPasses, plain.firstSearchPasses);
      EXPECT_EQ(converter->secondSearchPasses, plain.secondSearchPasses);
    }
  }

  void Set(int32_t colourCount, int32_t paletteMode, int32_t colourZeroBlack, int32_t forceWhite) {
    settings.colourCount = colourCount;
    settings.paletteMode = paletteMode;
    settings.colourZeroBlack = colourZeroBlack;
    settings.forceWhite = forceWhite;
  }

  test::TempDir dir;
};

TEST_F(PaletteSearchEquivalence, PicturesOfEveryKindInEveryMode) {
  struct Picture {
    PictureKind kind;
    int32_t width, height;
  };
  const Picture kPictures[] = {
      {PictureKind::kPhoto, 96, 72},
      {PictureKind::kFlatColours, 64, 64},
      {PictureKind::kGradient, 64, 48},
      {PictureKind::kNoise, 16, 12},
  };
  const int32_t kColourCounts[] = {2, 3, 4, 9};
  uint32_t seed = 1;
  int32_t variant = 0;
  for (const Picture& picture : kPictures) {
    for (int32_t mode = 0; mode < 4; ++mode) {
      settings.paletteMode = mode;
      UsePicture(picture.kind, picture.width, picture.height, seed++);
      for (int32_t colourCount : kColourCounts) {
        // The four combinations of colour 0 black and forced white in turn.
        Set(colourCount, mode, variant & 1, (variant >> 1) & 1);
        ++variant;
        ExpectSameAsPlain();
      }
    }
  }
}

TEST_F(PaletteSearchEquivalence, AllOptionCombinationsOnAPhoto) {
  settings.paletteMode = 1;
  UsePicture(PictureKind::kPhoto, 96, 64, 99);
  for (int32_t colourCount : {2, 3, 4}) {
    for (int32_t zeroBlack = 0; zeroBlack < 2; ++zeroBlack) {
      for (int32_t forceWhite = 0; forceWhite < 2; ++forceWhite) {
        Set(colourCount, 1, zeroBlack, forceWhite);
        ExpectSameAsPlain();
      }
    }
  }
}

// Random weights on a random set of bins, from a few bins to all of them and
// from single dots to the heaviest weights a picture can give.
TEST_F(PaletteSearchEquivalence, RandomHistograms) {
  Random random(2024);
  for (int32_t n = 0; n < 24; ++n) {
    const int32_t mode = n % 4;
    settings.paletteMode = mode;
    std::array<int32_t, kCubeColours> weights{};
    const uint32_t binCount = 1 + random.Below(n % 3 == 0 ? 512 : 40);
    const uint32_t heaviest = n % 2 == 0 ? 217088 : 1 + random.Below(100);
    for (uint32_t b = 0; b < binCount; ++b) weights[random.Below(kCubeColours)] = 1 + static_cast<int32_t>(random.Below(heaviest));
    UseHistogram(weights);
    Set(n % 5 == 4 ? 9 : 2 + n % 3, mode, static_cast<int32_t>(random.Below(2)),
        static_cast<int32_t>(random.Below(2)));
    ExpectSameAsPlain();
  }
}

// Weights laid out symmetrically, so that many trials reach exactly the same
// cost and only the order of the trials decides.
TEST_F(PaletteSearchEquivalence, HistogramsWithEqualCosts) {
  auto index = [](int32_t r, int32_t g, int32_t b) { return r * 64 + g * 8 + b; };
  std::vector<std::array<int32_t, kCubeColours>> histograms;
  {
    // Black and white, equally heavy.
    std::array<int32_t, kCubeColours> w{};
    w[index(0, 0, 0)] = w[index(7, 7, 7)] = 500;
    histograms.push_back(w);
  }
  {
    // The eight corners of the cube, equally heavy.
    std::array<int32_t, kCubeColours> w{};
    for (int32_t c = 0; c < 8; ++c) w[index((c >> 2) * 7, ((c >> 1) & 1) * 7, (c & 1) * 7)] = 37;
    histograms.push_back(w);
  }
  {
    // Every bin of the same weight.
    std::array<int32_t, kCubeColours> w{};
    w.fill(3);
    histograms.push_back(w);
  }
  {
    // A grey ramp mirrored around the middle grey.
    std::array<int32_t, kCubeColours> w{};
    for (int32_t v = 0; v < 8; ++v) w[index(v, v, v)] = 10 + 5 * (v < 4 ? v : 7 - v);
    histograms.push_back(w);
  }
  {
    // Two colours one level apart in each channel: their midpoints and
    // quarter mixes coincide in many ways.
    std::array<int32_t, kCubeColours> w{};
    w[index(3, 3, 3)] = w[index(4, 4, 4)] = w[index(3, 4, 3)] = w[index(4, 3, 4)] = 1;
    histograms.push_back(w);
  }
  int32_t variant = 0;
  for (const auto& weights : histograms) {
    for (int32_t mode = 0; mode < 4; ++mode) {
      settings.paletteMode = mode;
      UseHistogram(weights);
      Set(2 + variant % 3, mode, (variant >> 1) & 1, (variant >> 2) & 1);
      ++variant;
      ExpectSameAsPlain();
    }
  }
}

// The plainer vector paths give the same palettes as the best one.
TEST_F(PaletteSearchEquivalence, EveryVectorLevel) {
  settings.paletteMode = 0;
  UsePicture(PictureKind::kPhoto, 120, 80, 5);
  for (VectorLevel level : {VectorLevel::kBest, VectorLevel::kSse2, VectorLevel::kScalar}) {
    Set(4, 0, 1, 1);
    ExpectSameAsPlain({level});
    Set(3, 0, 0, 0);
    ExpectSameAsPlain({level});
  }
  settings.paletteMode = 2;
  UsePicture(PictureKind::kGradient, 64, 40, 6);
  for (VectorLevel level : {VectorLevel::kBest, VectorLevel::kSse2, VectorLevel::kScalar}) {
    Set(9, 2, 1, 0);
    ExpectSameAsPlain({level});
  }
}

// The plain search visits every bin as written; skipping the empty bins, as
// the comparisons above do for speed, must not change its palette.
TEST_F(PaletteSearchEquivalence, PlainSearchSkippingEmptyBinsIsTheSame) {
  settings.paletteMode = 1;
  UsePicture(PictureKind::kFlatColours, 64, 48, 11);
  for (int32_t colourCount : {3, 4}) {
    Set(colourCount, 1, colourCount & 1, 1);
    const auto every = reference::SearchPalette(converter->histogram, converter->distanceTable, settings,
                                                reference::BinVisit::kEvery);
    const auto skipping = reference::SearchPalette(converter->histogram, converter->distanceTable,
                                                   settings, reference::BinVisit::kSkipEmpty);
    EXPECT_EQ(every.levels, skipping.levels);
    EXPECT_EQ(every.firstSearchPasses, skipping.firstSearchPasses);
    EXPECT_EQ(every.secondSearchPasses, skipping.secondSearchPasses);
    // And both as the engine's.
    ExpectSameAsPlain();
  }
}

// Sixteen colours are slow for the plain search: a few sparse cases only.
TEST_F(PaletteSearchEquivalence, SixteenColours) {
  auto index = [](int32_t r, int32_t g, int32_t b) { return r * 64 + g * 8 + b; };
  std::array<int32_t, kCubeColours> weights{};
  weights[index(1, 2, 3)] = 40;
  weights[index(6, 1, 0)] = 25;
  weights[index(2, 7, 5)] = 9;
  weights[index(7, 7, 6)] = 3;
  weights[index(0, 0, 4)] = 60;
  weights[index(4, 4, 4)] = 12;
  UseHistogram(weights);
  Set(16, 0, 1, 1);
  ExpectSameAsPlain();
  settings.paletteMode = 1;
  UseHistogram(weights);
  Set(16, 1, 0, 0);
  ExpectSameAsPlain();
}

// Many colours on a few dozen bins: the later entry searches look at few
// bins, the set of bins changes from search to search, and a trial has more
// own colours than the plain listing takes; weights below 2^15 and above.
// Every vector level against one plain run.
TEST_F(PaletteSearchEquivalence, ManyColoursOnAFewDozenBins) {
  struct Case {
    int32_t colourCount, mode, zeroBlack, forceWhite;
    uint32_t binCount, heaviest;
  };
  const Case kCases[] = {
      {16, 1, 1, 0, 48, 400},
      {16, 0, 0, 1, 40, 217088},
      {14, 2, 1, 1, 56, 5000},
      {7, 3, 0, 0, 64, 90},
  };
  Random random(77);
  for (const Case& c : kCases) {
    settings.paletteMode = c.mode;
    std::array<int32_t, kCubeColours> weights{};
    for (uint32_t b = 0; b < c.binCount; ++b) {
      weights[random.Below(kCubeColours)] = 1 + static_cast<int32_t>(random.Below(c.heaviest));
    }
    UseHistogram(weights);
    Set(c.colourCount, c.mode, c.zeroBlack, c.forceWhite);
    ExpectSameAsPlain({VectorLevel::kBest, VectorLevel::kSse2, VectorLevel::kScalar});
  }
}

}  // namespace
}  // namespace pixolo
