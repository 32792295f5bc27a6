#include "engine/reference/distance_table.h"

#include <cstdint>
#include <cstdlib>

namespace pixolo::reference {

void BuildDistanceTable(DistanceMeasure measure, DistanceTable& distanceTable) {
  for (int32_t i = 0; i < kCubeColours; ++i) {
    const int32_t ri = i >> 6, gi = (i >> 3) & 7, bi = i & 7;
    for (int32_t j = 0; j < kCubeColours; ++j) {
      const int32_t dr = ri - (j >> 6);
      const int32_t dg = gi - ((j >> 3) & 7);
      const int32_t db = bi - (j & 7);
      if (measure == DistanceMeasure::kLevelSteps) {
        distanceTable[i][j] = std::abs(dr) + std::abs(dg) + std::abs(db);
      } else {
        distanceTable[i][j] = dr * dr * dr * dr + dg * dg * dg * dg + db * db * db * db;
      }
    }
  }
}

}  // namespace pixolo::reference
