// Local contrast of one dot, exposed so that its per-channel values can be
// checked on their own.
#pragma once

#include <array>
#include <cstdint>

#include "engine/image_converter.h"

namespace pixolo {

// Red, green and blue edge strengths (each 1..511) of the dot at row `row`,
// column `column` of the top-left `width` x `height` part of `grid`.
// Neighbours past the picture's border are clamped onto it.
std::array<int32_t, 3> ContrastChannelValues(const WorkGrid& grid, int32_t width, int32_t height,
                                             int32_t row, int32_t column);

// The local contrast (1..255) made from the three channel values.
int32_t LocalContrastOf(const std::array<int32_t, 3>& channelValues);

}  // namespace pixolo
