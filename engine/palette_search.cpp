// The search for the palette entries.
#include "engine/image_converter.h"

namespace pixolo {

// Not written yet: the stage leaves its plane or table as it is.
void ImageConverter::SearchPalette() {}

}  // namespace pixolo
