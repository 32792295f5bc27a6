#include "engine/pattern_table.h"

#include <gtest/gtest.h>

#include <string>

namespace pixolo {
namespace {

// The patterns as they should look, block line by block line, left dot first;
// the last number is how many dots take the second entry.
struct InterlacedRow {
  const char* lines[4];
  int ones;
};
constexpr InterlacedRow kInterlaced[17] = {
    {{"0000", "0000", "0000", "0000"}, 0},  {{"0000", "0100", "0000", "0000"}, 1},
    {{"0000", "0100", "0000", "0001"}, 2},  {{"0000", "0100", "0000", "0001"}, 2},
    {{"0000", "0101", "0000", "1010"}, 4},  {{"0000", "0101", "0000", "1010"}, 4},
    {{"0000", "0101", "0000", "1010"}, 4},  {{"1010", "0101", "1010", "0101"}, 8},
    {{"1010", "0101", "1010", "0101"}, 8},  {{"1010", "0101", "1010", "0101"}, 8},
    {{"1111", "1010", "1111", "0101"}, 12}, {{"1111", "1010", "1111", "0101"}, 12},
    {{"1111", "1010", "1111", "0101"}, 12}, {{"1111", "1011", "1111", "1110"}, 14},
    {{"1111", "1011", "1111", "1110"}, 14}, {{"1111", "1011", "1111", "1111"}, 15},
    {{"1111", "1111", "1111", "1111"}, 16},
};

struct NonInterlacedRow {
  const char* lines[2];
  int ones;
};
constexpr NonInterlacedRow kNonInterlaced[9] = {
    {{"0000", "0000"}, 0}, {{"0100", "0000"}, 1}, {{"0100", "0001"}, 2},
    {{"0101", "1010"}, 4}, {{"0101", "1010"}, 4}, {{"0101", "1010"}, 4},
    {{"1011", "1110"}, 6}, {{"1011", "1111"}, 7}, {{"1111", "1111"}, 8},
};

class PatternTableTest : public ::testing::Test {
 protected:
  void Build(bool interlace) { BuildPatternTable(interlace, table); }

  // The cells of `level` on block line `line`, as digits.
  std::string Line(int level, int line) const {
    std::string digits;
    for (int column = 0; column < 4; ++column)
      digits += static_cast<char>('0' + table[level][4 * line + column]);
    return digits;
  }

  void ExpectInterlacedTable() const {
    for (int level = 0; level <= 16; ++level) {
      int ones = 0;
      for (int line = 0; line < 4; ++line) {
        EXPECT_EQ(Line(level, line), kInterlaced[level].lines[line])
            << "level " << level << " line " << line;
        for (int column = 0; column < 4; ++column)
          ones += table[level][4 * line + column];
      }
      EXPECT_EQ(ones, kInterlaced[level].ones) << "level " << level;
    }
  }

  void ExpectNonInterlacedTable() const {
    for (int level = 0; level <= 8; ++level) {
      int ones = 0;
      for (int line = 0; line < 2; ++line) {
        EXPECT_EQ(Line(level, line), kNonInterlaced[level].lines[line])
            << "level " << level << " line " << line;
        for (int column = 0; column < 4; ++column)
          ones += table[level][4 * line + column];
      }
      EXPECT_EQ(ones, kNonInterlaced[level].ones) << "level " << level;
    }
  }

  PatternTable table{};
};

TEST_F(PatternTableTest, InterlacedTableHoldsTheFourLinePatterns) {
  Build(true);
  ExpectInterlacedTable();
}

TEST_F(PatternTableTest, NonInterlacedTableHoldsTheTwoLinePatterns) {
  Build(false);
  ExpectNonInterlacedTable();
}

TEST_F(PatternTableTest, MiddleLevelsAreCheckerboardsOfOppositePhase) {
  Build(true);
  EXPECT_EQ(Line(8, 0) + Line(8, 1) + Line(8, 2) + Line(8, 3), "1010010110100101");
  Build(false);
  EXPECT_EQ(Line(4, 0) + Line(4, 1), "01011010");
}

TEST_F(PatternTableTest, SharedLevelsRepeatTheLevelBelow) {
  Build(true);
  for (int level : {3, 5, 6, 8, 9, 11, 12, 14}) {
    for (int cell = 0; cell < 16; ++cell)
      EXPECT_EQ(table[level][cell], table[level - 1][cell])
          << "level " << level << " cell " << cell;
  }
  Build(false);
  for (int level : {4, 5}) {
    for (int cell = 0; cell < 8; ++cell)
      EXPECT_EQ(table[level][cell], table[3][cell])
          << "level " << level << " cell " << cell;
  }
}

TEST_F(PatternTableTest, ModeSwitchRebuildsTheCellsTheModeReads) {
  // Leftovers of an earlier conversion must not matter for the cells read.
  for (auto& row : table)
    for (int32_t& cell : row) cell = 7;
  Build(false);
  ExpectNonInterlacedTable();
  // The cells that 2-line blocks never read are left as they were.
  for (int level = 0; level <= 16; ++level)
    for (int cell = 0; cell < 16; ++cell)
      if (level > 8 || cell >= 8) {
        EXPECT_EQ(table[level][cell], 7) << "level " << level << " cell " << cell;
      }

  Build(true);
  ExpectInterlacedTable();
  Build(false);
  ExpectNonInterlacedTable();
  // Lines 2 and 3 and the upper levels still hold the 4-line patterns.
  EXPECT_EQ(Line(8, 2) + Line(8, 3), "10100101");
  EXPECT_EQ(Line(15, 0) + Line(15, 3), "11111111");
  Build(true);
  ExpectInterlacedTable();
}

}  // namespace
}  // namespace pixolo
