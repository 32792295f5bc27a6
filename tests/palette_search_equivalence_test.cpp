// The engine's palette search against the plain one (every trial costed in
// full, empty bins skipped): the same levels and the same pass counts on pictures of several
// kinds, on random histograms and on histograms built so that many trials
// cost the same, for every colour making, with and without colour 0 black and
// forced white, and with every set of vector instructions.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/colour_statistics.h"
#include "engine/palette_search.h"
#include "engine/reference/palette_search.h"
#include "engine/source_loader.h"
#include "files/scratch_pool.h"
#include "tests/support/pictures.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

using test::PictureKind;
using test::Random;

constexpr std::initializer_list<VectorLevel> kEveryLevel = {VectorLevel::kScalar, VectorLevel::kSse2,
                                                            VectorLevel::kAvx2};

class PaletteSearchEquivalence : public ::testing::Test {
 protected:
  // Loads a synthetic picture into the work grid and builds its statistics.
  void UsePicture(PictureKind kind, int32_t width, int32_t height, uint32_t seed) {
    const std::string path = dir.File("picture.bmp");
    test::WriteBytes(path, test::MakePicture(kind, width, height, seed));
    BitmapBuffer check;
    ASSERT_EQ(LoadSource(path, true, pool, planes->size, planes->workGrid, planes->previewBitmap, check), LoadError::kNone);
    pool.Release();
    BuildDistanceTable(DistanceMeasureOf(settings.paletteMode), planes->distanceTable);
    BuildHistogram(planes->workGrid, planes->size, settings.paletteMode, planes->histogram);
  }

  // Builds the distance table of the current mode and puts `weights` in
  // place of the histogram.
  void UseHistogram(const std::array<int32_t, kCubeColours>& weights) {
    BuildDistanceTable(DistanceMeasureOf(settings.paletteMode), planes->distanceTable);
    for (int32_t bin = 0; bin < kCubeColours; ++bin) planes->histogram[bin] = weights[bin];
  }

  // Runs the plain search and the engine's, at each of `levels` that this
  // processor can run, on the histogram and compares them.
  void ExpectSameAsPlain(std::initializer_list<VectorLevel> levels = {BestVectorLevel()}) {
    Palette plain{};
    const PaletteSearchPasses plainPasses =
        reference::SearchPalette(planes->histogram, planes->distanceTable, planes->PaletteSearch(), plain,
                                 reference::BinVisit::kSkipEmpty);
    for (VectorLevel level : levels) {
      if (!CanRun(level)) continue;
      SCOPED_TRACE(testing::Message() << "colours " << settings.colourCount << ", mode "
                                      << static_cast<int>(settings.paletteMode) << ", colour 0 black "
                                      << settings.colourZeroBlack << ", forced white "
                                      << settings.forceWhite << ", vector level " << NameOf(level));
      const PaletteSearchPasses passes =
          SearchPalette(planes->histogram, planes->distanceTable, planes->PaletteSearch(),
                        planes->paletteSearchSpace, planes->palette, level);
      for (int32_t i = 0; i < kPaletteEntries; ++i) {
        EXPECT_EQ(planes->palette[i].levels, plain[i].levels) << "entry " << i;
      }
      EXPECT_EQ(passes.first, plainPasses.first);
      EXPECT_EQ(passes.second, plainPasses.second);
    }
  }

  void Set(int32_t colourCount, PaletteMode paletteMode, bool colourZeroBlack, bool forceWhite) {
    settings.colourCount = colourCount;
    settings.paletteMode = paletteMode;
    settings.colourZeroBlack = colourZeroBlack;
    settings.forceWhite = forceWhite;
  }

  std::unique_ptr<test::StagePlanes> planes = std::make_unique<test::StagePlanes>();
  ConversionSettings& settings = planes->settings;
  ScratchPool pool;
  test::TempDir dir;
};

PaletteMode Mode(int32_t n) { return static_cast<PaletteMode>(n); }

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
      settings.paletteMode = Mode(mode);
      UsePicture(picture.kind, picture.width, picture.height, seed++);
      for (int32_t colourCount : kColourCounts) {
        // The four combinations of colour 0 black and forced white in turn.
        Set(colourCount, Mode(mode), variant & 1, (variant >> 1) & 1);
        ++variant;
        ExpectSameAsPlain();
      }
    }
  }
}

TEST_F(PaletteSearchEquivalence, AllOptionCombinationsOnAPhoto) {
  settings.paletteMode = PaletteMode::kB;
  UsePicture(PictureKind::kPhoto, 96, 64, 99);
  for (int32_t colourCount : {2, 3, 4}) {
    for (const bool zeroBlack : {false, true}) {
      for (const bool forceWhite : {false, true}) {
        Set(colourCount, PaletteMode::kB, zeroBlack, forceWhite);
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
    settings.paletteMode = Mode(mode);
    std::array<int32_t, kCubeColours> weights{};
    const uint32_t binCount = 1 + random.Below(n % 3 == 0 ? 512 : 40);
    const uint32_t heaviest = n % 2 == 0 ? 217088 : 1 + random.Below(100);
    for (uint32_t b = 0; b < binCount; ++b) weights[random.Below(kCubeColours)] = 1 + static_cast<int32_t>(random.Below(heaviest));
    UseHistogram(weights);
    Set(n % 5 == 4 ? 9 : 2 + n % 3, Mode(mode), random.Below(2) == 1, random.Below(2) == 1);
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
      settings.paletteMode = Mode(mode);
      UseHistogram(weights);
      Set(2 + variant % 3, Mode(mode), (variant >> 1) & 1, (variant >> 2) & 1);
      ++variant;
      ExpectSameAsPlain();
    }
  }
}

// Every vector level gives the same palettes.
TEST_F(PaletteSearchEquivalence, EveryVectorLevel) {
  settings.paletteMode = PaletteMode::kA;
  UsePicture(PictureKind::kPhoto, 120, 80, 5);
  Set(4, PaletteMode::kA, true, true);
  ExpectSameAsPlain(kEveryLevel);
  Set(3, PaletteMode::kA, false, false);
  ExpectSameAsPlain(kEveryLevel);
  settings.paletteMode = PaletteMode::kC;
  UsePicture(PictureKind::kGradient, 64, 40, 6);
  Set(9, PaletteMode::kC, true, false);
  ExpectSameAsPlain(kEveryLevel);
  if (const std::string missing = test::MissingLevels(); !missing.empty()) {
    GTEST_SKIP() << "this processor cannot run the " << missing << " kernels, which were not compared";
  }
}

// The plain search visits every bin as written; skipping the empty bins, as
// the comparisons above do for speed, must not change its palette.
TEST_F(PaletteSearchEquivalence, PlainSearchSkippingEmptyBinsIsTheSame) {
  settings.paletteMode = PaletteMode::kB;
  UsePicture(PictureKind::kFlatColours, 64, 48, 11);
  for (int32_t colourCount : {3, 4}) {
    Set(colourCount, PaletteMode::kB, colourCount & 1, true);
    Palette every{}, skipping{};
    const PaletteSearchPasses everyPasses = reference::SearchPalette(
        planes->histogram, planes->distanceTable, planes->PaletteSearch(), every, reference::BinVisit::kEvery);
    const PaletteSearchPasses skippingPasses =
        reference::SearchPalette(planes->histogram, planes->distanceTable, planes->PaletteSearch(), skipping,
                                 reference::BinVisit::kSkipEmpty);
    for (int32_t i = 0; i < kPaletteEntries; ++i) EXPECT_EQ(every[i].levels, skipping[i].levels) << i;
    EXPECT_EQ(everyPasses, skippingPasses);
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
  Set(16, PaletteMode::kA, true, true);
  ExpectSameAsPlain();
  settings.paletteMode = PaletteMode::kB;
  UseHistogram(weights);
  Set(16, PaletteMode::kB, false, false);
  ExpectSameAsPlain();
}

// Many colours on a few dozen bins: the later entry searches look at few
// bins, the set of bins changes from search to search, and a trial has more
// own colours than the plain listing takes; weights below 2^15 and above.
// Every vector level against one plain run.
TEST_F(PaletteSearchEquivalence, ManyColoursOnAFewDozenBins) {
  struct Case {
    int32_t colourCount;
    PaletteMode mode;
    bool zeroBlack, forceWhite;
    uint32_t binCount, heaviest;
  };
  const Case kCases[] = {
      {16, PaletteMode::kB, true, false, 48, 400},
      {16, PaletteMode::kA, false, true, 40, 217088},
      {14, PaletteMode::kC, true, true, 56, 5000},
      {7, PaletteMode::kD, false, false, 64, 90},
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
    ExpectSameAsPlain(kEveryLevel);
  }
  if (const std::string missing = test::MissingLevels(); !missing.empty()) {
    GTEST_SKIP() << "this processor cannot run the " << missing << " kernels, which were not compared";
  }
}

}  // namespace
}  // namespace pixolo
