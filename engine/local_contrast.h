// Local contrast of every dot, and the carry weights made from it.
//
// A channel's edge strength at a dot comes from the squared differences to
// its eight neighbours (the diagonals counting a quarter each), weighted per
// channel; the dot's contrast is the mean of its three channels' strengths,
// halved. Flat places get a low contrast and so carry much of a pair's
// first-dot error into its partner.
#pragma once

#include <array>
#include <cstdint>

#include "engine/planes.h"
#include "engine/vector_dispatch.h"

namespace pixolo {

// The weights of red, green and blue in the edge strengths.
inline constexpr int32_t kContrastChannelWeights[3] = {2, 4, 3};
// The largest edge strength of a channel.
inline constexpr int32_t kChannelValueLimit = 511;

// Red, green and blue edge strengths (each 1..511) of the dot at row `row`,
// column `column` of the top-left `width` x `height` part of `grid`.
// Neighbours past the picture's border are clamped onto it.
std::array<int32_t, 3> ContrastChannelValues(const WorkGrid& grid, int32_t width, int32_t height,
                                             int32_t row, int32_t column);

// The local contrast (1..255) made from the three channel values.
int32_t LocalContrastOf(const std::array<int32_t, 3>& channelValues);

// The stage: for every dot of the picture, reads its red, green and blue and
// those of its neighbours from `workGrid`, and writes its local contrast into
// the contrast component of `workGrid` and its carry weight into
// `carryWeightPlane`: 255 - contrast with intermediate colours, else 0.
void MeasureContrast(PictureSize size, bool intermediateColours, WorkGrid& workGrid,
                     DotPlane& carryWeightPlane, VectorLevel level = BestVectorLevel());

// The AVX2 kernel of the stage (local_contrast_avx2.cpp); the plain one is
// reference::MeasureContrast.
void MeasureContrastAvx2(PictureSize size, bool intermediateColours, WorkGrid& workGrid,
                         DotPlane& carryWeightPlane);

}  // namespace pixolo
