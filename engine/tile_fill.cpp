// Filling flat blocks with dither patterns of two palette entries.
#include "engine/image_converter.h"

namespace pixolo {

// Not written yet: the stage leaves its plane or table as it is.
void ImageConverter::FillTiles() {}

}  // namespace pixolo
