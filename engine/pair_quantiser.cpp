// Palette indices for pairs of dots, and the preview painted from them.
#include "engine/image_converter.h"

namespace pixolo {

// Not written yet: the stage leaves its plane or table as it is.
void ImageConverter::QuantisePairs() {}

void ImageConverter::RenderPreview() {}

}  // namespace pixolo
