// The mix-pair table with the candidates of one reference pair taken all at
// once, which the compiler can run on vectors; reference::BuildMixPairTable
// takes them one by one.
#include "engine/mix_pair_table.h"

namespace pixolo {

void BuildMixPairTable(const Palette& palette, int32_t colourCount, MixPairTable& mixPairTable) {
  // Every ordered pair (a, b) of all 16 entries, the black entries past the
  // colour count included, as pair number 16 * a + b: its colour difference
  // channel by channel, the same negated, and its flag.
  constexpr int kPairs = kPaletteEntries * kPaletteEntries;
  int16_t difference[3][kPairs];
  int16_t negated[3][kPairs];
  uint8_t flag[kPairs];
  for (int l = 0; l < kPairs; ++l) {
    const int a = l / kPaletteEntries;
    const int b = l % kPaletteEntries;
    flag[l] = 1;
    for (int c = 0; c < 3; ++c) {
      difference[c][l] = static_cast<int16_t>(palette[a].rgb8[c] - palette[b].rgb8[c]);
      negated[c][l] = static_cast<int16_t>(-difference[c][l]);
    }
  }

  for (int i = 0; i < colourCount - 1; ++i) {
    for (int j = i + 1; j < colourCount; ++j) {
      // A candidate passes when, in every channel, its difference lies
      // strictly beyond the reference's in the reference's direction:
      // D > ref where the reference is above 0, else D < ref, that is
      // -D > -ref.
      const int16_t* directed[3];
      int16_t limit[3];
      for (int c = 0; c < 3; ++c) {
        const int16_t ref = difference[c][i * kPaletteEntries + j];
        directed[c] = ref > 0 ? difference[c] : negated[c];
        limit[c] = static_cast<int16_t>(ref > 0 ? ref : -ref);
      }
      // The candidates of one reference may be taken in any order, all at
      // once: no pair passes against itself (the comparisons are strict), so
      // the reference's own flag is never cleared in its own round, and a
      // flag that is already 0 is skipped as if cleared again. A pair
      // (a, a) has no difference and never passes either.
      uint8_t narrower = 0;
      for (int l = 0; l < kPairs; ++l) {
        const uint8_t passes = static_cast<uint8_t>((directed[0][l] > limit[0]) &
                                                    (directed[1][l] > limit[1]) &
                                                    (directed[2][l] > limit[2]));
        narrower |= static_cast<uint8_t>(passes & flag[l]);
        flag[l] &= static_cast<uint8_t>(passes ^ 1);
      }
      if (narrower != 0) flag[i * kPaletteEntries + j] = 1;
    }
  }

  for (int l = 0; l < kPairs; ++l) {
    mixPairTable[l / kPaletteEntries][l % kPaletteEntries] = flag[l];
  }
}

}  // namespace pixolo
