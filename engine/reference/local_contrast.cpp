#include "engine/reference/local_contrast.h"

#include "engine/local_contrast.h"

namespace pixolo::reference {

void MeasureContrast(PictureSize size, bool intermediateColours, WorkGrid& workGrid,
                     DotPlane& carryWeightPlane) {
  for (int32_t a = 0; a < size.height; ++a) {
    for (int32_t b = 0; b < size.width; ++b) {
      // The dots before this one already hold their contrast; the measure
      // reads red, green and blue only.
      const int32_t contrast =
          LocalContrastOf(ContrastChannelValues(workGrid, size.width, size.height, a, b));
      workGrid[a][b][kContrast] = contrast;
      carryWeightPlane[a][b] = intermediateColours ? 255 - contrast : 0;
    }
  }
}

}  // namespace pixolo::reference
