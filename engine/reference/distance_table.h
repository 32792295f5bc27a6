// The distance table written plainly: every pair of cube colours, each
// distance summed from its three channel differences. The yardstick of the
// engine's table, which sums rows of one channel's parts.
#pragma once

#include "engine/colour_statistics.h"
#include "engine/planes.h"

namespace pixolo::reference {

// As pixolo::BuildDistanceTable.
void BuildDistanceTable(DistanceMeasure measure, DistanceTable& distanceTable);

}  // namespace pixolo::reference
