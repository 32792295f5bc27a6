#include "engine/reference/yjk_encoder.h"

#include <limits>

namespace pixolo::reference {

YjkGroup SearchYjkGroup(const YjkTargets& targets) {
  YjkGroup best;
  int32_t bestCost = std::numeric_limits<int32_t>::max();
  for (int32_t j = -32; j <= 31; ++j) {
    for (int32_t k = -32; k <= 31; ++k) {
      YjkGroup choice{j, k, {}};
      int32_t cost = 0;
      for (int32_t d = 0; d < kYjkGroupDots; ++d) {
        int32_t least = std::numeric_limits<int32_t>::max();
        for (int32_t y = 0; y <= kYjkMaxValue; ++y) {
          const int32_t c = YjkDotCost(targets[d], y, j, k);
          if (c < least) {
            least = c;
            choice.y[d] = y;
          }
        }
        cost += least;
      }
      if (cost < bestCost) {
        bestCost = cost;
        best = choice;
      }
    }
  }
  return best;
}

void EncodeYjk(const WorkGrid& workGrid, PictureSize size, bool intermediateColours, YjkPlane& plane) {
  EncodeYjkWith(workGrid, size, intermediateColours, SearchYjkGroup, plane);
}

}  // namespace pixolo::reference
