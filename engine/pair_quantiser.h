// Palette indices for pairs of dots, and the preview painted from them.
//
// The quantiser works on pairs of neighbouring dots. The first dot of a pair
// (the left one in even rows, the right one in odd rows) gets its nearest
// palette entry; its error, weighted by the partner's carry weight, is added
// to the partner's colour before the partner's nearest entry is chosen. Dots
// the tile fill claimed keep the tile fill's entry.
#pragma once

#include <cstdint>

#include "engine/planes.h"
#include "engine/vector_dispatch.h"

namespace pixolo {

// What the quantiser reads.
struct PairQuantiserInput {
  const WorkGrid& workGrid;          // red, green and blue of every dot
  const DotPlane& carryWeightPlane;  // the share of a first dot's error its partner takes
  const DotPlane& tilePlane;         // 256 + entry where the tile fill claimed the dot
  const Palette& palette;            // rgb8 of entries 0 .. colourCount - 1
  int32_t colourCount;
  bool interlace;    // off: source row o fills output rows 2o and 2o + 1
  PictureSize size;  // the rows and columns quantised
};

// The stage: the palette index of every dot of the picture into `indexPlane`
// (its other dots are not written).
void QuantisePairs(const PairQuantiserInput& input, IndexPlane& indexPlane,
                   VectorLevel level = BestVectorLevel());

// The AVX2 kernel of the stage (pair_quantiser_avx2.cpp); the plain one is
// reference::QuantisePairs.
void QuantisePairsAvx2(const PairQuantiserInput& input, IndexPlane& indexPlane);

// Paints the rgb8 colours of the `indexPlane` dots of the picture into the
// pixels of `previewBitmap`, every source line twice without interlace; the
// header and the pixels outside the picture are not written.
void RenderPreview(const IndexPlane& indexPlane, const Palette& palette, bool interlace,
                   PictureSize size, BitmapBuffer& previewBitmap);

}  // namespace pixolo
