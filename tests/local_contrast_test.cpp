#include "engine/local_contrast.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <ostream>

#include "tests/test_support.h"

namespace pixolo {
namespace {

using Rgb = std::array<int32_t, 3>;
// Colour of the dot at (row, column).
using Picture = std::function<Rgb(int32_t row, int32_t column)>;

constexpr Rgb kGrey100{100, 100, 100};
constexpr Rgb kGrey116{116, 116, 116};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

class LocalContrastTest : public ::testing::Test {
 protected:
  // Loads a picture into the work grid the way the loader leaves it.
  void Load(int32_t width, int32_t height, const Picture& picture) {
    planes->Clear();
    planes->size = {width, height};
    for (int32_t a = 0; a < height; ++a) {
      for (int32_t b = 0; b < width; ++b) {
        const Rgb rgb = picture(a, b);
        for (int c = 0; c < 3; ++c) planes->workGrid[a][b][c] = rgb[static_cast<std::size_t>(c)];
      }
    }
  }

  void Measure(VectorLevel level) {
    MeasureContrast(planes->size, intermediateColours, planes->workGrid, planes->carryWeightPlane, level);
  }

  bool intermediateColours = true;
  std::unique_ptr<test::StagePlanes> planes = std::make_unique<test::StagePlanes>();
};

struct ContrastCase {
  const char* name;
  Picture picture;  // on a 16 x 8 picture
  int32_t row;
  int32_t column;
  Rgb channelValues;
  int32_t contrast;
  int32_t weight;
};

// In the derivations, S is the per-channel sum of squared differences (a
// diagonal's square divided by 4 on its own), m = S * weight / 5 + 1 with
// weights 2, 4, 3, and a channel value is the largest k with k * k <= 9m.
const ContrastCase kContrastCases[] = {
    // S = 0, m = 1, 9m = 9.
    {"UniformMiddle", [](int32_t, int32_t) { return Rgb{50, 80, 200}; }, 4, 7, {3, 3, 3}, 1, 254},
    {"UniformCorner", [](int32_t, int32_t) { return Rgb{50, 80, 200}; }, 7, 15, {3, 3, 3}, 1, 254},
    // Every channel passes 511 everywhere, corners included.
    {"CheckerboardMiddle",
     [](int32_t a, int32_t b) { return (a + b) % 2 ? kWhite : kBlack; }, 3, 6, {511, 511, 511}, 255, 0},
    {"CheckerboardCorner",
     [](int32_t a, int32_t b) { return (a + b) % 2 ? kWhite : kBlack; }, 0, 0, {511, 511, 511}, 255, 0},
    // White dot at (4, 8) on black. The dot: S = 4 * 65025 + 4 * 16256.
    {"WhiteDotItself",
     [](int32_t a, int32_t b) { return a == 4 && b == 8 ? kWhite : kBlack; }, 4, 8, {511, 511, 511}, 255, 0},
    // Right neighbour: S = 65025; m = 26011, 52021, 39016; (483 + 511 + 511) / 3 / 2 = 250.
    {"WhiteDotRightNeighbour",
     [](int32_t a, int32_t b) { return a == 4 && b == 8 ? kWhite : kBlack; }, 4, 9, {483, 511, 511}, 250, 5},
    // Diagonal neighbour: S = 16256; m = 6503, 13005, 9754; 879 / 3 / 2 = 146.
    {"WhiteDotDiagonalNeighbour",
     [](int32_t a, int32_t b) { return a == 4 && b == 8 ? kWhite : kBlack; }, 5, 9, {241, 342, 296}, 146, 109},
    // Grey with only the right neighbour 16 brighter: S = 256; m = 103, 205, 154.
    {"GreyRightNeighbourMiddle",
     [](int32_t a, int32_t b) { return a == 4 && b == 6 ? kGrey116 : kGrey100; }, 4, 5, {30, 42, 37}, 18, 237},
    // On the top row the up-right neighbour is the right one again: S = 256 + 64.
    {"GreyRightNeighbourTopRow",
     [](int32_t a, int32_t b) { return a == 0 && b == 6 ? kGrey116 : kGrey100; }, 0, 5, {34, 48, 41}, 20, 235},
    // Vertical step between columns 7 and 8: S = 256 + 64 + 64 on both sides, any row.
    {"StepLeftSideTop", [](int32_t, int32_t b) { return b >= 8 ? kGrey116 : kGrey100; }, 0, 7, {37, 52, 45}, 22, 233},
    {"StepLeftSideMiddle", [](int32_t, int32_t b) { return b >= 8 ? kGrey116 : kGrey100; }, 4, 7, {37, 52, 45}, 22, 233},
    {"StepLeftSideBottom", [](int32_t, int32_t b) { return b >= 8 ? kGrey116 : kGrey100; }, 7, 7, {37, 52, 45}, 22, 233},
    {"StepRightSideTop", [](int32_t, int32_t b) { return b >= 8 ? kGrey116 : kGrey100; }, 0, 8, {37, 52, 45}, 22, 233},
    {"StepRightSideMiddle", [](int32_t, int32_t b) { return b >= 8 ? kGrey116 : kGrey100; }, 3, 8, {37, 52, 45}, 22, 233},
    {"StepRightSideBottom", [](int32_t, int32_t b) { return b >= 8 ? kGrey116 : kGrey100; }, 7, 8, {37, 52, 45}, 22, 233},
    // Red step of 40: red S = 1600 + 400 + 400, m = 961, 9m = 8649 = 93^2.
    {"RedStep",
     [](int32_t, int32_t b) { return b >= 8 ? Rgb{140, 100, 100} : Rgb{100, 100, 100}; }, 4, 7, {93, 3, 3}, 16, 239},
    // Four diagonals 3 brighter: each 9 / 4 = 2, S = 8 (not 36 / 4 = 9);
    // m = 4, 7, 5 gives 6, 7, 6 where S = 9 would give 6, 8, 7.
    {"DiagonalsDividedOneByOne",
     [](int32_t a, int32_t b) {
       return (a == 3 || a == 5) && (b == 3 || b == 5) ? Rgb{103, 103, 103} : kGrey100;
     },
     4, 4, {6, 7, 6}, 3, 252},
    // A lone brighter dot in the top-left corner: up, left and up-left are the
    // dot itself, up-right and down-left count once more as quarters:
    // S = 2 * 256 + 3 * 64 = 704; m = 282, 564, 423; 9m = 2538, 5076, 3807.
    {"LoneDotInCorner",
     [](int32_t a, int32_t b) { return a == 0 && b == 0 ? kGrey116 : kGrey100; }, 0, 0, {50, 71, 61}, 30, 225},
};

void PrintTo(const ContrastCase& c, std::ostream* os) { *os << c.name; }

class ContrastCaseTest : public LocalContrastTest,
                         public ::testing::WithParamInterface<ContrastCase> {};

TEST_P(ContrastCaseTest, ChannelValuesContrastAndWeight) {
  const ContrastCase& c = GetParam();
  for (VectorLevel level : test::RunnableLevels()) {
    SCOPED_TRACE(NameOf(level));
    Load(16, 8, c.picture);

    EXPECT_EQ(ContrastChannelValues(planes->workGrid, 16, 8, c.row, c.column), c.channelValues);
    EXPECT_EQ(LocalContrastOf(c.channelValues), c.contrast);

    Measure(level);
    EXPECT_EQ(planes->workGrid[c.row][c.column][kContrast], c.contrast);
    EXPECT_EQ(planes->carryWeightPlane[c.row][c.column], c.weight);
  }
}

TEST_P(ContrastCaseTest, WithoutIntermediateColoursEveryWeightIsZero) {
  const ContrastCase& c = GetParam();
  intermediateColours = false;
  for (VectorLevel level : test::RunnableLevels()) {
    SCOPED_TRACE(NameOf(level));
    Load(16, 8, c.picture);
    for (auto& row : planes->carryWeightPlane) {
      for (int32_t& cell : row) cell = 99;
    }

    Measure(level);
    EXPECT_EQ(planes->workGrid[c.row][c.column][kContrast], c.contrast);
    for (int32_t a = 0; a < 8; ++a) {
      for (int32_t b = 0; b < 16; ++b) ASSERT_EQ(planes->carryWeightPlane[a][b], 0) << a << "," << b;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ContrastCaseTest, ::testing::ValuesIn(kContrastCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every dot inside the picture is measured and written; nothing outside it is.
TEST_F(LocalContrastTest, WritesExactlyThePictureArea) {
  struct Size {
    int32_t width, height;
  };
  for (VectorLevel level : test::RunnableLevels()) {
    for (const Size size : {Size{12, 9}, Size{8, 8}, Size{512, 424}}) {
      Load(size.width, size.height, [](int32_t, int32_t) { return Rgb{7, 7, 7}; });
      for (auto& row : planes->carryWeightPlane) {
        for (int32_t& cell : row) cell = 77;
      }

      Measure(level);
      for (int32_t a = 0; a < kPlaneHeight; ++a) {
        for (int32_t b = 0; b < kPlaneWidth; ++b) {
          const bool inside = a < size.height && b < size.width;
          ASSERT_EQ(planes->workGrid[a][b][kContrast], inside ? 1 : 0)
              << NameOf(level) << ", " << size.width << "x" << size.height << " at " << a << "," << b;
          ASSERT_EQ(planes->carryWeightPlane[a][b], inside ? 254 : 77)
              << NameOf(level) << ", " << size.width << "x" << size.height << " at " << a << "," << b;
        }
      }
    }
  }
}

}  // namespace
}  // namespace pixolo
