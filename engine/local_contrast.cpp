// Local contrast of every dot and the carry weights.
#include "engine/image_converter.h"

namespace pixolo {

// Not written yet: the stage leaves its plane or table as it is.
void ImageConverter::MeasureContrast() {}

}  // namespace pixolo
