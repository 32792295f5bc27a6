// Which pairs of palette entries the tile fill may mix at every level.
//
// A pair whose colour difference reaches strictly beyond that of a pair of
// used entries, in every channel and in the same direction, loses its flag
// and may then be mixed only at the middle levels (the checkerboards); the
// narrower pair is marked as mixable.
#include "engine/image_converter.h"

namespace pixolo {

void ImageConverter::BuildMixPairTable() {
  int32_t difference[kPaletteEntries][kPaletteEntries][3];
  for (int a = 0; a < kPaletteEntries; ++a) {
    for (int b = 0; b < kPaletteEntries; ++b) {
      mixPairTable[a][b] = 1;
      for (int c = 0; c < 3; ++c) difference[a][b][c] = palette[a].rgb8[c] - palette[b].rgb8[c];
    }
  }

  const int32_t count = settings_.colourCount;
  for (int i = 0; i < count - 1; ++i) {
    for (int j = i + 1; j < count; ++j) {
      const int32_t* ref = difference[i][j];
      // Every ordered pair of all 16 entries is a candidate, the black
      // entries past the colour count included.
      for (int l = 0; l < kPaletteEntries * kPaletteEntries; ++l) {
        const int a = l / kPaletteEntries;
        const int b = l % kPaletteEntries;
        if (a == b || mixPairTable[a][b] == 0) continue;
        bool beyond = true;
        for (int c = 0; c < 3 && beyond; ++c) {
          beyond = ref[c] > 0 ? difference[a][b][c] > ref[c] : difference[a][b][c] < ref[c];
        }
        if (beyond) {
          mixPairTable[a][b] = 0;
          mixPairTable[i][j] = 1;
        }
      }
    }
  }
}

}  // namespace pixolo
