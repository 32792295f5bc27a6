// The ordered-dither patterns of the tile fill.
//
// Row L of the table is the pattern for a mix of L shares of a pair's second
// entry; cell n is the dot on block line n / 4, column n % 4, and 1 means the
// dot takes the second entry. The upper rows are the complements of the lower
// ones, cell for cell.
#include "engine/pattern_table.h"

namespace pixolo {

namespace {

// Levels 0..9 of the 4 x 4 patterns (interlaced), 16 digits a level.
constexpr char kInterlacedPatterns[] =
    "0000000000000000000001000000000000000100000000010000010000000001"
    "0000010100001010000001010000101000000101000010101010010110100101"
    "10100101101001011010010110100101";

// Levels 0..5 of the 4 x 2 patterns (non-interlaced), 8 digits a level.
constexpr char kNonInterlacedPatterns[] = "000000000100000001000001010110100101101001011010";

}  // namespace

void BuildPatternTable(bool interlace, PatternTable& patternTable) {
  if (interlace) {
    for (int p = 0; p <= 9; ++p)
      for (int k = 0; k < 16; ++k) patternTable[p][k] = kInterlacedPatterns[16 * p + k] - '0';
    for (int p = 10; p <= 16; ++p)
      for (int k = 0; k < 16; ++k)
        patternTable[p][k] = 1 - (kInterlacedPatterns[16 * (16 - p) + k] - '0');
  } else {
    // Only rows 0..8, cells 0..7 are used by 2-line blocks; the rest stays.
    for (int p = 0; p <= 5; ++p)
      for (int k = 0; k < 8; ++k) patternTable[p][k] = kNonInterlacedPatterns[8 * p + k] - '0';
    for (int p = 6; p <= 8; ++p)
      for (int k = 0; k < 8; ++k)
        patternTable[p][k] = 1 - (kNonInterlacedPatterns[8 * (8 - p) + k] - '0');
  }
}

}  // namespace pixolo
