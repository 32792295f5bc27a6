// Which pairs of palette entries the tile fill may mix at every level.
#include "engine/image_converter.h"

namespace pixolo {

// Not written yet: the stage leaves its plane or table as it is.
void ImageConverter::BuildMixPairTable() {}

}  // namespace pixolo
