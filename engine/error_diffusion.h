// The palette indices of method E: error diffusion in linear light.
//
// Rows are taken from the top, serpentine: even rows from left to right,
// odd rows from right to left. Each dot's colour in linear light, plus the
// errors carried to it, clamped to the range of linear light, is the
// dot's target; the dot takes the palette entry nearest to the target in
// Oklab (the lowest among equals), and the target's difference from the
// entry's colour is spread over the dots not yet taken with the weights of
// kDiffusionKernel, mirrored on the rows taken from right to left. Without
// diffusion every dot takes the entry nearest to its own colour.
#pragma once

#include <cstdint>

#include "engine/perceptual_colour.h"
#include "engine/planes.h"

namespace pixolo {

// One weight of the kernel: the dot `dx` columns on (in the row's direction)
// and `dy` rows down gets weight / kDiffusionDivisor of the error.
struct DiffusionTap {
  int32_t dx, dy, weight;
};
inline constexpr int32_t kDiffusionDivisor = 16;
inline constexpr DiffusionTap kDiffusionKernel[] = {
    {1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1},
};
// The columns the kernel reaches on either side of a dot.
inline constexpr int32_t kDiffusionReach = 1;

// What the stage reads.
struct ErrorDiffusionInput {
  const WorkGrid& workGrid;  // red, green and blue of every dot
  const Palette& palette;    // rgb8 of entries 0 .. colourCount - 1
  int32_t colourCount;
  bool diffuse;      // off: every dot takes its nearest entry
  bool interlace;    // off: source row o fills output rows 2o and 2o + 1
  PictureSize size;  // the rows and columns of the picture
};

// Working space: the errors carried to the current row and the next, in
// units of 1 / kDiffusionDivisor, for every column with room for the
// kernel's reach on both sides.
struct ErrorDiffusionSpace {
  int32_t errors[2][kPlaneWidth + 2 * kDiffusionReach][3];
};

// An index plane of its own, for running the stage apart (make it with
// std::make_unique).
struct OwnedIndexPlane {
  IndexPlane plane;
};

// The stage: the palette index of every dot of the picture into
// `indexPlane` (its other dots are not written).
void DiffuseErrors(const ErrorDiffusionInput& input, ErrorDiffusionSpace& space, IndexPlane& indexPlane);

}  // namespace pixolo
