#include "engine/colour_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "engine/reference/distance_table.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

constexpr PaletteMode kModeA = PaletteMode::kA, kModeB = PaletteMode::kB, kModeC = PaletteMode::kC,
                      kModeD = PaletteMode::kD;

struct Colour {
  int32_t r, g, b;
};

class ColourStatisticsTest : public ::testing::Test {
 protected:
  // Puts a width x height picture into the work grid; `dot(x, y)` gives the
  // 8-bit colour of column x of row y.
  void SetPicture(int32_t w, int32_t h, const std::function<Colour(int32_t x, int32_t y)>& dot) {
    planes->size = {w, h};
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const Colour c = dot(x, y);
        planes->workGrid[y][x][kRed] = c.r;
        planes->workGrid[y][x][kGreen] = c.g;
        planes->workGrid[y][x][kBlue] = c.b;
      }
    }
  }

  void Build(PaletteMode mode) {
    BuildDistanceTable(DistanceMeasureOf(mode), planes->distanceTable);
    BuildHistogram(planes->workGrid, planes->size, mode, planes->histogram);
  }

  int64_t HistogramTotal() const {
    int64_t total = 0;
    for (int32_t bin : planes->histogram) total += bin;
    return total;
  }

  std::unique_ptr<test::StagePlanes> planes = std::make_unique<test::StagePlanes>();
};

// Bins of the cube colours used below.
constexpr int32_t Bin(int32_t r, int32_t g, int32_t b) { return r * 64 + g * 8 + b; }

TEST_F(ColourStatisticsTest, WeighsSmallCountsByLogarithmAndSquareRoot) {
  struct Case {
    int32_t count, weightB, weightC;
  };
  const Case kCases[] = {{1, 69, 100},    {2, 349, 141},    {3, 549, 173},
                         {10, 1151, 316}, {100, 2302, 1000}, {424, 3024, 2059}};
  // A 512 x 424 picture whose first dots (row by row) fall into bins 1, 2, ...
  // in runs of the counts above; every other dot is white.
  auto dot = [&](int32_t x, int32_t y) {
    int32_t position = y * kPlaneWidth + x;
    int32_t level = 1;
    for (const Case& c : kCases) {
      if (position < c.count) return Colour{0, 0, level * 32};
      position -= c.count;
      ++level;
    }
    return Colour{255, 255, 255};
  };
  SetPicture(kPlaneWidth, kPlaneHeight, dot);

  for (PaletteMode mode : {kModeB, kModeC}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Build(mode);
    int32_t level = 1;
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.count);
      EXPECT_EQ(planes->histogram[Bin(0, 0, level)], mode == kModeB ? c.weightB : c.weightC);
      ++level;
    }
    EXPECT_EQ(planes->histogram[Bin(0, 0, 0)], 0);  // an empty bin weighs nothing
    EXPECT_EQ(planes->histogram[Bin(3, 3, 3)], 0);
  }
}

TEST_F(ColourStatisticsTest, WeighsAWholeLargestPictureOfOneColourInEveryMode) {
  SetPicture(kPlaneWidth, kPlaneHeight, [](int32_t, int32_t) { return Colour{100, 150, 200}; });
  const int32_t bin = Bin(3, 4, 6);
  struct Case {
    PaletteMode mode;
    int32_t weight;
  };
  const Case kCases[] = {{kModeA, 217088}, {kModeB, 6144}, {kModeC, 46592}, {kModeD, 217088}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Build(c.mode);
    EXPECT_EQ(planes->histogram[bin], c.weight);
    EXPECT_EQ(HistogramTotal(), c.weight);  // every other bin is 0
  }
}

TEST_F(ColourStatisticsTest, TakesTheLevelFromTheTopThreeBitsOfEachChannel) {
  struct Case {
    Colour colour;
    int32_t bin;
  };
  const Case kCases[] = {
      {{31, 32, 0}, Bin(0, 1, 0)},   {{32, 31, 255}, Bin(1, 0, 7)},
      {{223, 224, 0}, Bin(6, 7, 0)}, {{224, 223, 223}, Bin(7, 6, 6)},
      {{0, 0, 31}, Bin(0, 0, 0)},    {{255, 255, 224}, Bin(7, 7, 7)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bin);
    SetPicture(8, 8, [&](int32_t, int32_t) { return c.colour; });
    Build(kModeA);
    EXPECT_EQ(planes->histogram[c.bin], 64);
    EXPECT_EQ(HistogramTotal(), 64);
  }
}

TEST_F(ColourStatisticsTest, CountsOnlyThePicturesOwnArea) {
  // Colour the whole grid white, then lay a 100 x 60 black picture over it.
  SetPicture(kPlaneWidth, kPlaneHeight, [](int32_t, int32_t) { return Colour{255, 255, 255}; });
  SetPicture(100, 60, [](int32_t, int32_t) { return Colour{0, 0, 0}; });
  for (PaletteMode mode : {kModeA, kModeD}) {
    Build(mode);
    EXPECT_EQ(planes->histogram[Bin(0, 0, 0)], 6000);
    EXPECT_EQ(planes->histogram[Bin(7, 7, 7)], 0);
    EXPECT_EQ(HistogramTotal(), 6000);
  }
}

TEST_F(ColourStatisticsTest, MeasuresDistancesByFourthPowersOrAbsoluteDifferences) {
  struct Case {
    int32_t row, column;
    int32_t fourthPowers, absolute;
  };
  const Case kCases[] = {
      {Bin(0, 0, 0), Bin(7, 7, 7), 7203, 21},
      {Bin(7, 7, 7), Bin(0, 0, 0), 7203, 21},
      {Bin(1, 2, 3), Bin(4, 0, 7), 81 + 16 + 256, 3 + 2 + 4},
      {Bin(5, 5, 5), Bin(5, 5, 4), 1, 1},
      {Bin(0, 7, 0), Bin(7, 0, 0), 4802, 14},
  };
  SetPicture(8, 8, [](int32_t, int32_t) { return Colour{0, 0, 0}; });
  for (PaletteMode mode : {kModeA, kModeB, kModeC, kModeD}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Build(mode);
    for (const Case& c : kCases) {
      EXPECT_EQ(planes->distanceTable[c.row][c.column],
                mode == kModeD ? c.absolute : c.fourthPowers);
    }
  }
}

TEST_F(ColourStatisticsTest, DistanceTableIsSymmetricWithAZeroDiagonal) {
  SetPicture(8, 8, [](int32_t, int32_t) { return Colour{0, 0, 0}; });
  for (PaletteMode mode : {kModeA, kModeD}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Build(mode);
    int32_t largest = 0;
    for (int32_t i = 0; i < kCubeColours; ++i) {
      ASSERT_EQ(planes->distanceTable[i][i], 0);
      for (int32_t j = 0; j < kCubeColours; ++j) {
        ASSERT_EQ(planes->distanceTable[i][j], planes->distanceTable[j][i]);
        if (i != j) {
          ASSERT_GT(planes->distanceTable[i][j], 0);
        }
        if (planes->distanceTable[i][j] > largest) largest = planes->distanceTable[i][j];
      }
    }
    EXPECT_EQ(largest, mode == kModeD ? 21 : 7203);
  }
}

// The table built from each channel's parts equals the one summed pair by
// pair, for both measures.
TEST(DistanceTableTest, EqualsThePlainForm) {
  for (const DistanceMeasure measure : {DistanceMeasure::kFourthPowers, DistanceMeasure::kLevelSteps}) {
    auto fast = std::make_unique<test::StagePlanes>();
    auto plain = std::make_unique<test::StagePlanes>();
    BuildDistanceTable(measure, fast->distanceTable);
    reference::BuildDistanceTable(measure, plain->distanceTable);
    EXPECT_EQ(std::memcmp(fast->distanceTable, plain->distanceTable, sizeof(DistanceTable)), 0)
        << static_cast<int>(measure);
  }
}

}  // namespace
}  // namespace pixolo
