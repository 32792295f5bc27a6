// The YJK encoder: the group's bytes and the colours the chip shows for
// them, the fast search against the plain one on a table of pictures and on
// random targets, the carried error, and the parts of the plane the stage
// writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "engine/reference/yjk_encoder.h"
#include "engine/yjk_encoder.h"
#include "tests/support/pictures.h"

namespace pixolo {
namespace {

using test::Random;

TEST(YjkBytes, HoldYInTheHighBitsAndKThenJInTwoHalves) {
  struct Case {
    YjkGroup group;
    std::array<uint8_t, 4> bytes;
  };
  const Case cases[] = {
      {{-1, 5, {1, 2, 3, 31}}, {0x0D, 0x10, 0x1F, 0xFF}},
      {{31, -32, {0, 0, 0, 0}}, {0x00, 0x04, 0x07, 0x03}},
      {{-32, 31, {16, 8, 4, 2}}, {0x87, 0x43, 0x20, 0x14}},
      {{0, 0, {0, 0, 0, 0}}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackYjkGroup(c.group), c.bytes) << c.group.j << " " << c.group.k;
    EXPECT_EQ(UnpackYjkGroup(c.bytes.data()), c.group);
  }
  // Every chroma, with every Y in some dot, comes back as it went.
  for (int32_t j = -32; j <= 31; ++j) {
    for (int32_t k = -32; k <= 31; ++k) {
      const YjkGroup group{j, k, {(j + 32) % 32, (k + 32) % 32, (j * 7 + k) & 31, 31 - ((j + 32) % 32)}};
      ASSERT_EQ(UnpackYjkGroup(PackYjkGroup(group).data()), group);
    }
  }
}

TEST(YjkShownColour, IsTheChipsSumsClippedWithBlueRoundedHalfUp) {
  struct Case {
    int32_t y, j, k;
    std::array<int32_t, 3> rgb;
  };
  const Case cases[] = {
      {10, 0, 0, {10, 10, 13}},      // (50 + 2) / 4 = 13
      {2, 0, 0, {2, 2, 3}},          // 10 / 4 = 2.5: half up to 3
      {1, 0, 0, {1, 1, 1}},          // 5 / 4 = 1.25: down to 1
      {3, 0, 1, {3, 4, 4}},          // 14 / 4 = 3.5: half up to 4
      {2, 0, 2, {2, 4, 2}},          // 8 / 4 = 2 exactly
      {31, 5, -3, {31, 28, 31}},     // red and blue clipped at 31
      {0, -7, 20, {0, 20, 0}},       // red and blue clipped at 0
      {8, 23, -8, {31, 0, 1}},       // a red: (40 - 46 + 8 + 2) / 4 = 1
      {0, 2, 0, {2, 0, 0}},          // (-4 + 2) / 4 = -0.5: floor -1, clipped to 0
      {31, -32, -32, {0, 0, 31}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(YjkShown(c.y, c.j, c.k), c.rgb) << c.y << " " << c.j << " " << c.k;
  }
  EXPECT_EQ(YjkLevel(0), 0);
  EXPECT_EQ(YjkLevel(1), 8);
  EXPECT_EQ(YjkLevel(16), 131);
  EXPECT_EQ(YjkLevel(31), 255);
  // The decoder shows each dot of a group's bytes at those levels.
  const YjkGroup group{23, -8, {8, 0, 31, 12}};
  const YjkColours colours = DecodeYjkGroup(PackYjkGroup(group).data());
  for (int32_t d = 0; d < 4; ++d) {
    const auto shown = YjkShown(group.y[d], group.j, group.k);
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(colours[d][c], YjkLevel(shown[c])) << d << " " << c;
  }
}

// The planes of one run of the stage. About 4 MB: make it with make_unique.
struct YjkPlanes {
  PictureSize size;
  WorkGrid workGrid{};
  YjkPlane plane{};
};

enum class Style { kSmooth, kNoise, kSaturated, kGrey, kShowable };

const char* NameOf(Style style) {
  switch (style) {
    case Style::kSmooth: return "smooth";
    case Style::kNoise: return "noise";
    case Style::kSaturated: return "saturated";
    case Style::kGrey: return "grey";
    case Style::kShowable: return "showable";
  }
  return "";
}

// A picture of `style`. Smooth: slow ramps with a little noise; saturated:
// every channel near 0 or 255, where the chip's clipping decides; showable:
// groups of colours the chip shows exactly.
std::unique_ptr<YjkPlanes> Picture(Style style, int32_t width, int32_t height, uint64_t seed) {
  auto p = std::make_unique<YjkPlanes>();
  p->size = {width, height};
  Random random(seed);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; x += 4) {
      auto below = [&](uint32_t bound) { return static_cast<int32_t>(random.Below(bound)); };
      const YjkGroup showable{below(64) - 32, below(64) - 32, {below(32), below(32), below(32), below(32)}};
      const YjkColours shown = DecodeYjkGroup(PackYjkGroup(showable).data());
      for (int32_t d = 0; d < 4; ++d) {
        int32_t* dot = p->workGrid[y][x + d];
        const int32_t grey = static_cast<int32_t>(random.Below(256));
        for (int32_t c = 0; c < 3; ++c) {
          int32_t v = 0;
          switch (style) {
            case Style::kSmooth:
              v = (x + d) * (c + 1) * 255 / (width * 3) + y * (3 - c) * 255 / (height * 3) +
                  static_cast<int32_t>(random.Below(9));
              break;
            case Style::kNoise: v = static_cast<int32_t>(random.Below(256)); break;
            case Style::kSaturated:
              v = random.Below(2) == 0 ? static_cast<int32_t>(random.Below(24))
                                       : 255 - static_cast<int32_t>(random.Below(24));
              break;
            case Style::kGrey: v = grey; break;
            case Style::kShowable: v = shown[d][c]; break;
          }
          dot[c] = std::clamp(v, 0, 255);
        }
      }
    }
  }
  return p;
}

struct PictureCase {
  Style style;
  int32_t width, height;
  // Every `stride`-th group is also searched plainly: the plain search is
  // far too slow for every group of a whole screen, and the fast one slows
  // down on dots of unrelated colours (noise, saturated), which stay small.
  int32_t stride;
};

TEST(YjkEncoder, FastSearchChoosesAsThePlainOneOnPictures) {
  const PictureCase cases[] = {
      {Style::kSmooth, 16, 4, 1},       {Style::kNoise, 16, 4, 1},       {Style::kSaturated, 16, 4, 1},
      {Style::kGrey, 16, 4, 1},         {Style::kShowable, 16, 4, 1},    {Style::kSmooth, 4, 1, 1},
      {Style::kSaturated, 4, 1, 1},     {Style::kSmooth, 256, 424, 997}, {Style::kNoise, 64, 40, 7},
      {Style::kSaturated, 64, 40, 7},
  };
  uint64_t seed = 1;
  for (const PictureCase& c : cases) {
    for (const bool intermediate : {false, true}) {
      SCOPED_TRACE(std::string(NameOf(c.style)) + " " + std::to_string(c.width) + " x " +
                   std::to_string(c.height) + (intermediate ? " intermediate" : ""));
      auto fast = Picture(c.style, c.width, c.height, ++seed);
      auto checked = std::make_unique<YjkPlanes>(*fast);
      EncodeYjk(fast->workGrid, fast->size, intermediate, fast->plane);
      int32_t group = 0, compared = 0, differing = 0;
      EncodeYjkWith(checked->workGrid, checked->size, intermediate,
                    [&](const YjkTargets& targets) {
                      const YjkGroup choice = SearchYjkGroup(targets);
                      if (group++ % c.stride == 0) {
                        ++compared;
                        if (!(reference::SearchYjkGroup(targets) == choice)) ++differing;
                      }
                      return choice;
                    },
                    checked->plane);
      EXPECT_EQ(differing, 0) << "of " << compared;
      EXPECT_EQ(std::memcmp(fast->plane, checked->plane, sizeof fast->plane), 0);
      if (c.stride == 1) {
        auto plain = std::make_unique<YjkPlanes>(*checked);
        reference::EncodeYjk(plain->workGrid, plain->size, intermediate, plain->plane);
        EXPECT_EQ(std::memcmp(fast->plane, plain->plane, sizeof fast->plane), 0);
      }
    }
  }
}

// Targets off the 8-bit grid (as the carried error makes them), at the ends
// of the range, and groups of one colour, where many choices tie.
TEST(YjkEncoder, FastSearchChoosesAsThePlainOneOnRandomTargets) {
  Random random(2024);
  for (int32_t n = 0; n < 240; ++n) {
    YjkTargets targets{};
    const int32_t kind = n % 4;
    for (int32_t d = 0; d < 4; ++d) {
      for (int32_t c = 0; c < 3; ++c) {
        int32_t v = static_cast<int32_t>(random.Below(kYjkTargetLimit + 1));
        if (kind == 1) v = random.Below(2) == 0 ? 0 : kYjkTargetLimit;
        if (kind == 2) v = d == 0 ? v : targets[0][c];
        if (kind == 3) v = c == 0 ? static_cast<int32_t>(random.Below(kYjkTargetLimit / 8)) : targets[d][0];
        targets[d][c] = v;
      }
    }
    ASSERT_EQ(SearchYjkGroup(targets), reference::SearchYjkGroup(targets)) << "case " << n;
  }
}

// Colours the chip shows exactly come back exactly: any other shown value
// is at least 255 - 30 away in a channel, more than all twelve roundings
// of the exact choice together.
TEST(YjkEncoder, ShowableColoursAreShownAsTheyAre) {
  auto p = Picture(Style::kShowable, 256, 40, 9);
  EncodeYjk(p->workGrid, p->size, false, p->plane);
  for (int32_t y = 0; y < p->size.height; ++y) {
    for (int32_t x = 0; x < p->size.width; x += 4) {
      const YjkColours colours = DecodeYjkGroup(&p->plane[y][x]);
      for (int32_t d = 0; d < 4; ++d) {
        for (int32_t c = 0; c < 3; ++c) ASSERT_EQ(colours[d][c], p->workGrid[y][x + d][c]) << y << " " << x;
      }
    }
  }
}

// A flat colour between the chip's levels: alone, every dot shows the
// nearest level; with the carried error, the dots show the colour on
// average.
TEST(YjkEncoder, CarriedErrorShowsAFlatColourBetweenLevelsOnAverage) {
  const int32_t colour[3] = {100, 150, 60};
  for (const bool intermediate : {false, true}) {
    auto p = std::make_unique<YjkPlanes>();
    p->size = {64, 32};
    for (int32_t y = 0; y < 32; ++y) {
      for (int32_t x = 0; x < 64; ++x) std::copy(colour, colour + 3, p->workGrid[y][x]);
    }
    EncodeYjk(p->workGrid, p->size, intermediate, p->plane);
    int64_t sum[3] = {};
    for (int32_t y = 0; y < 32; ++y) {
      for (int32_t x = 0; x < 64; x += 4) {
        const YjkGroup group = UnpackYjkGroup(&p->plane[y][x]);
        for (int32_t d = 0; d < 4; ++d) {
          const auto shown = YjkShown(group.y[d], group.j, group.k);
          for (int32_t c = 0; c < 3; ++c) sum[c] += 255 * shown[c];
        }
      }
    }
    for (int32_t c = 0; c < 3; ++c) {
      // The mean shown value against the colour, both times 31 * 255.
      const int64_t error = sum[c] / (64 * 32) - colour[c] * 31;
      if (intermediate) {
        EXPECT_LE(std::abs(error), 12) << "channel " << c;
      } else {
        EXPECT_GE(std::abs(error), 40) << "channel " << c;
      }
    }
  }
}

TEST(YjkEncoder, WritesThePicturesLinesThenBlackToTheLinesEnd) {
  auto p = Picture(Style::kSaturated, 16, 3, 5);
  std::memset(p->plane, 0xAA, sizeof p->plane);
  EncodeYjk(p->workGrid, p->size, true, p->plane);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 16; x < kYjkWidth; ++x) ASSERT_EQ(p->plane[y][x], 0) << y << " " << x;
    // Zero bytes are black dots.
    for (const auto& dot : DecodeYjkGroup(&p->plane[y][252])) EXPECT_EQ(dot, (std::array<int32_t, 3>{0, 0, 0}));
  }
  for (int32_t x = 0; x < kYjkWidth; ++x) ASSERT_EQ(p->plane[3][x], 0xAA) << x;
}

}  // namespace
}  // namespace pixolo
