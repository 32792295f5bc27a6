#include "engine/reference/mix_pair_table.h"

namespace pixolo::reference {

void BuildMixPairTable(const Palette& palette, int32_t colourCount, MixPairTable& mixPairTable) {
  auto difference = [&](int32_t a, int32_t b, int32_t c) { return palette[a].rgb8[c] - palette[b].rgb8[c]; };
  for (auto& row : mixPairTable) {
    for (int32_t& flag : row) flag = 1;
  }
  for (int32_t i = 0; i < colourCount - 1; ++i) {
    for (int32_t j = i + 1; j < colourCount; ++j) {
      for (int32_t l = 0; l < kPaletteEntries * kPaletteEntries; ++l) {
        const int32_t a = l / kPaletteEntries, b = l % kPaletteEntries;
        if (a == b || mixPairTable[a][b] == 0) continue;
        bool beyond = true;
        for (int32_t c = 0; c < 3; ++c) {
          const int32_t ref = difference(i, j, c);
          const int32_t d = difference(a, b, c);
          if (!(ref > 0 ? d > ref : d < ref)) beyond = false;
        }
        if (beyond) {
          mixPairTable[a][b] = 0;
          mixPairTable[i][j] = 1;
        }
      }
    }
  }
}

}  // namespace pixolo::reference
