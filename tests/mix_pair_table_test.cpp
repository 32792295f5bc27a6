#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "bench/reference_pictures.h"
#include "engine/image_converter.h"
#include "files/scratch_pool.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

using Colour = std::array<int32_t, 3>;

class MixPairTableTest : public ::testing::Test, protected test::ConverterFixture {
 protected:
  // Sets the used entries; the rest of the palette is black, as the search leaves it.
  void Build(const std::vector<Colour>& colours) {
    settings.colourCount = static_cast<int32_t>(colours.size());
    for (int i = 0; i < kPaletteEntries; ++i)
      converter->palette[i].rgb8 = i < settings.colourCount ? colours[i] : Colour{0, 0, 0};
    // Leftovers from an earlier conversion must not matter.
    for (auto& row : converter->mixPairTable)
      for (int32_t& flag : row) flag = 0;
    converter->BuildMixPairTable();
  }

  int32_t Flag(int a, int b) const { return converter->mixPairTable[a][b]; }

};

TEST_F(MixPairTableTest, TwoColoursKeepTheirOnlyPair) {
  Build({{36, 36, 36}, {218, 218, 218}});
  EXPECT_EQ(Flag(0, 1), 1);
  // The black entries past the colour count are candidates too: black minus
  // entry 1 is -218, beyond -182 in every channel.
  EXPECT_EQ(Flag(2, 1), 0);
  EXPECT_EQ(Flag(15, 1), 0);
  // Black minus entry 0 is only -36, and entry 1 minus black points the other way.
  EXPECT_EQ(Flag(2, 0), 1);
  EXPECT_EQ(Flag(1, 2), 1);
}

TEST_F(MixPairTableTest, ThreeGreysLeaveOnlyTheNarrowPairMixable) {
  Build({{0, 0, 0}, {109, 109, 109}, {255, 255, 255}});
  EXPECT_EQ(Flag(0, 1), 1);
  EXPECT_EQ(Flag(0, 2), 0);
  EXPECT_EQ(Flag(1, 2), 0);
  for (int a = 0; a < kPaletteEntries; ++a) EXPECT_EQ(Flag(a, a), 1) << a;
  for (int a = 3; a < kPaletteEntries; ++a) EXPECT_EQ(Flag(a, 2), 0) << a;
  // The mirror pairs point the other way and are never cleared here.
  EXPECT_EQ(Flag(1, 0), 1);
  EXPECT_EQ(Flag(2, 0), 1);
  EXPECT_EQ(Flag(2, 1), 1);
}

TEST_F(MixPairTableTest, EqualUsedEntriesKeepTheirFlags) {
  Build({{72, 145, 218}, {72, 145, 218}, {72, 145, 218}, {72, 145, 218}});
  for (int i = 0; i < 4; ++i)
    for (int j = i; j < 4; ++j) EXPECT_EQ(Flag(i, j), 1) << i << "," << j;
  // With no difference a candidate passes only when its first entry is lower
  // in every channel: black against a used entry.
  EXPECT_EQ(Flag(4, 0), 0);
  EXPECT_EQ(Flag(0, 4), 1);
}

TEST_F(MixPairTableTest, PairClearedByALaterReferenceStaysCleared) {
  // Reference (0, 1) = -255 finds nothing beyond it and keeps its flag, but
  // reference (0, 2) = -145 then clears (0, 1); reference (1, 2) = +110
  // clears (1, 0) and (2, 0).
  Build({{0, 0, 0}, {255, 255, 255}, {145, 145, 145}});
  EXPECT_EQ(Flag(0, 1), 0);
  EXPECT_EQ(Flag(0, 2), 1);
  EXPECT_EQ(Flag(1, 2), 1);
  EXPECT_EQ(Flag(1, 0), 0);
  EXPECT_EQ(Flag(2, 0), 0);
  EXPECT_EQ(Flag(1, 3), 0);
}

TEST_F(MixPairTableTest, ChannelsMustAllReachBeyondInTheirOwnDirection) {
  // Reference (0, 1) = (-37, +36, 0). Candidate (0, 2) = (-73, +73, -36)
  // passes in all three channels; (1, 2) = (-36, +37, -36) falls short in red
  // only and keeps its flag.
  Build({{72, 145, 109}, {109, 109, 109}, {145, 72, 145}});
  EXPECT_EQ(Flag(0, 2), 0);
  EXPECT_EQ(Flag(1, 2), 1);
  EXPECT_EQ(Flag(0, 1), 1);
}

TEST_F(MixPairTableTest, SamePaletteGivesTheSameTable) {
  const std::vector<Colour> colours = {{0, 36, 72}, {218, 145, 0}, {109, 255, 36}, {255, 0, 182}};
  Build(colours);
  int32_t first[kPaletteEntries][kPaletteEntries];
  for (int a = 0; a < kPaletteEntries; ++a)
    for (int b = 0; b < kPaletteEntries; ++b) first[a][b] = Flag(a, b);
  Build(colours);
  for (int a = 0; a < kPaletteEntries; ++a)
    for (int b = 0; b < kPaletteEntries; ++b) EXPECT_EQ(Flag(a, b), first[a][b]) << a << "," << b;
}

// The table as the rule reads, one reference pair after another and within
// it one candidate after another, each test seeing the flags as the
// candidates before it left them.
std::array<std::array<int32_t, kPaletteEntries>, kPaletteEntries> OneByOne(
    const std::vector<Colour>& colours) {
  std::array<std::array<int32_t, kPaletteEntries>, kPaletteEntries> flag{};
  auto colour = [&](int e) { return e < static_cast<int>(colours.size()) ? colours[e] : Colour{0, 0, 0}; };
  for (auto& row : flag) row.fill(1);
  const int count = static_cast<int>(colours.size());
  for (int i = 0; i < count - 1; ++i) {
    for (int j = i + 1; j < count; ++j) {
      for (int l = 0; l < kPaletteEntries * kPaletteEntries; ++l) {
        const int a = l / kPaletteEntries, b = l % kPaletteEntries;
        if (a == b || flag[a][b] == 0) continue;
        bool beyond = true;
        for (int c = 0; c < 3; ++c) {
          const int ref = colour(i)[c] - colour(j)[c];
          const int d = colour(a)[c] - colour(b)[c];
          if (!(ref > 0 ? d > ref : d < ref)) beyond = false;
        }
        if (beyond) {
          flag[a][b] = 0;
          flag[i][j] = 1;
        }
      }
    }
  }
  return flag;
}

TEST_F(MixPairTableTest, MatchesTheCandidatesTakenOneByOne) {
  reference::Random random(77);
  for (int round = 0; round < 400; ++round) {
    // Entries from few levels, so that equal channels and equal entries are
    // common, at every colour count.
    const int count = 2 + round % 15;
    const uint32_t levels = 2 + random.Below(7);
    std::vector<Colour> colours(static_cast<std::size_t>(count));
    for (Colour& colour : colours)
      for (int32_t& channel : colour) channel = static_cast<int32_t>(random.Below(levels) * 7 / (levels - 1)) * 255 / 7;
    Build(colours);
    const auto expected = OneByOne(colours);
    for (int a = 0; a < kPaletteEntries; ++a)
      for (int b = 0; b < kPaletteEntries; ++b)
        ASSERT_EQ(Flag(a, b), expected[a][b]) << "round " << round << ", pair " << a << "," << b;
  }
}

}  // namespace
}  // namespace pixolo
