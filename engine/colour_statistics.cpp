// The distance table and the weighted histogram on the 512-colour cube.
#include "engine/image_converter.h"

namespace pixolo {

// Not written yet: the stage leaves its plane or table as it is.
void ImageConverter::BuildColourStatistics() {}

}  // namespace pixolo
