// The ordered-dither patterns of the tile fill.
#include "engine/image_converter.h"

namespace pixolo {

// Not written yet: the stage leaves its plane or table as it is.
void ImageConverter::BuildPatternTable() {}

}  // namespace pixolo
