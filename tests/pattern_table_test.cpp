#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/image_converter.h"
#include "files/scratch_pool.h"
#include "tests/test_support.h"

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

class PatternTableTest : public ::testing::Test, protected test::ConverterFixture {
 protected:
  void Build(int32_t interlace) {
    settings.interlace = interlace;
    converter->BuildPatternTable();
  }

  // The cells of `level` on block line `line`, as digits.
  std::string Line(int level, int line) const {
    std::string digits;
    for (int column = 0; column < 4; ++column)
      digits += static_cast<char>('0' + converter->patternTable[level][4 * line + column]);
    return digits;
  }

  void ExpectInterlacedTable() const {
    for (int level = 0; level <= 16; ++level) {
      int ones = 0;
      for (int line = 0; line < 4; ++line) {
        EXPECT_EQ(Line(level, line), kInterlaced[level].lines[line])
            << "level " << level << " line " << line;
        for (int column = 0; column < 4; ++column)
          ones += converter->patternTable[level][4 * line + column];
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
          ones += converter->patternTable[level][4 * line + column];
      }
      EXPECT_EQ(ones, kNonInterlaced[level].ones) << "level " << level;
    }
  }
};

TEST_F(PatternTableTest, InterlacedTableHoldsTheFourLinePatterns) {
  Build(1);
  ExpectInterlacedTable();
}

TEST_F(PatternTableTest, NonInterlacedTableHoldsTheTwoLinePatterns) {
  Build(0);
  ExpectNonInterlacedTable();
}

TEST_F(PatternTableTest, MiddleLevelsAreCheckerboardsOfOppositePhase) {
  Build(1);
  EXPECT_EQ(Line(8, 0) + Line(8, 1) + Line(8, 2) + Line(8, 3), "1010010110100101");
  Build(0);
  EXPECT_EQ(Line(4, 0) + Line(4, 1), "01011010");
}

TEST_F(PatternTableTest, SharedLevelsRepeatTheLevelBelow) {
  Build(1);
  for (int level : {3, 5, 6, 8, 9, 11, 12, 14}) {
    for (int cell = 0; cell < 16; ++cell)
      EXPECT_EQ(converter->patternTable[level][cell], converter->patternTable[level - 1][cell])
          << "level " << level << " cell " << cell;
  }
  Build(0);
  for (int level : {4, 5}) {
    for (int cell = 0; cell < 8; ++cell)
      EXPECT_EQ(converter->patternTable[level][cell], converter->patternTable[3][cell])
          << "level " << level << " cell " << cell;
  }
}

TEST_F(PatternTableTest, ModeSwitchRebuildsTheCellsTheModeReads) {
  // Leftovers of an earlier conversion must not matter for the cells read.
  for (auto& row : converter->patternTable)
    for (int32_t& cell : row) cell = 7;
  Build(0);
  ExpectNonInterlacedTable();
  // The cells that 2-line blocks never read are left as they were.
  for (int level = 0; level <= 16; ++level)
    for (int cell = 0; cell < 16; ++cell)
      if (level > 8 || cell >= 8) {
        EXPECT_EQ(converter->patternTable[level][cell], 7) << "level " << level << " cell " << cell;
      }

  Build(1);
  ExpectInterlacedTable();
  Build(0);
  ExpectNonInterlacedTable();
  // Lines 2 and 3 and the upper levels still hold the 4-line patterns.
  EXPECT_EQ(Line(8, 2) + Line(8, 3), "10100101");
  EXPECT_EQ(Line(15, 0) + Line(15, 3), "11111111");
  Build(1);
  ExpectInterlacedTable();
}

}  // namespace
}  // namespace pixolo
