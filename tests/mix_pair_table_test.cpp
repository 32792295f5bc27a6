#include "engine/mix_pair_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "engine/reference/mix_pair_table.h"
#include "tests/support/pictures.h"

namespace pixolo {
namespace {

using Colour = std::array<int32_t, 3>;

class MixPairTableTest : public ::testing::Test {
 protected:
  // Sets the used entries (the rest of the palette black, as the search
  // leaves it) and builds the table over what `before` holds in every flag.
  void Build(const std::vector<Colour>& colours, int32_t before = 0) {
    colourCount = static_cast<int32_t>(colours.size());
    for (int i = 0; i < kPaletteEntries; ++i)
      palette[i].rgb8 = i < colourCount ? colours[i] : Colour{0, 0, 0};
    for (auto& row : table)
      for (int32_t& flag : row) flag = before;
    BuildMixPairTable(palette, colourCount, table);
  }

  int32_t Flag(int a, int b) const { return table[a][b]; }

  Palette palette{};
  int32_t colourCount = 0;
  MixPairTable table{};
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

// What an earlier conversion left in the table does not matter: every flag,
// the mirror and past-the-count pairs included, is written.
TEST_F(MixPairTableTest, EveryFlagIsWrittenWhateverTheTableHeld) {
  const std::vector<Colour> colours = {{0, 36, 72}, {218, 145, 0}, {109, 255, 36}, {255, 0, 182}};
  Build(colours, 0);
  MixPairTable fromZeros;
  std::copy(&table[0][0], &table[0][0] + kPaletteEntries * kPaletteEntries, &fromZeros[0][0]);
  for (const int32_t leftover : {1, 7}) {
    Build(colours, leftover);
    for (int a = 0; a < kPaletteEntries; ++a)
      for (int b = 0; b < kPaletteEntries; ++b)
        EXPECT_EQ(Flag(a, b), fromZeros[a][b]) << "over " << leftover << ": " << a << "," << b;
  }
}

// Against the table written plainly, one candidate after another.
TEST_F(MixPairTableTest, MatchesTheCandidatesTakenOneByOne) {
  test::Random random(77);
  for (int round = 0; round < 400; ++round) {
    // Entries from few levels, so that equal channels and equal entries are
    // common, at every colour count.
    const int count = 2 + round % 15;
    const uint32_t levels = 2 + random.Below(7);
    std::vector<Colour> colours(static_cast<std::size_t>(count));
    for (Colour& colour : colours)
      for (int32_t& channel : colour) channel = static_cast<int32_t>(random.Below(levels) * 7 / (levels - 1)) * 255 / 7;
    Build(colours);
    MixPairTable expected;
    reference::BuildMixPairTable(palette, colourCount, expected);
    for (int a = 0; a < kPaletteEntries; ++a)
      for (int b = 0; b < kPaletteEntries; ++b)
        ASSERT_EQ(Flag(a, b), expected[a][b]) << "round " << round << ", pair " << a << "," << b;
  }
}

}  // namespace
}  // namespace pixolo
