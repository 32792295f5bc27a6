// The colour statistics the palette search works on: the distance between
// every two cube colours and the weighted histogram of the picture on the
// 512-colour cube.
#pragma once

#include "engine/conversion_settings.h"
#include "engine/planes.h"

namespace pixolo {

// How the distance of two cube colours is measured.
enum class DistanceMeasure {
  kFourthPowers,  // the sum of the fourth powers of the level differences (modes A to C)
  kLevelSteps,    // the sum of the level differences (mode D)
};

DistanceMeasure DistanceMeasureOf(PaletteMode mode);

// Writes the distance between every two cube colours into `distanceTable`.
// It depends on the measure alone, so a converter builds it only when the
// measure changes.
void BuildDistanceTable(DistanceMeasure measure, DistanceTable& distanceTable);

// Counts the dots of the picture in `workGrid` by cube colour (a channel value
// v lies in level v >> 5) and writes each bin's weight for `mode` into
// `histogram`.
void BuildHistogram(const WorkGrid& workGrid, PictureSize size, PaletteMode mode,
                    Histogram& histogram);

}  // namespace pixolo
