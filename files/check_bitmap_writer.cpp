#include "files/check_bitmap_writer.h"

#include "engine/image_converter.h"

namespace pixolo {

// Not written yet.
std::string CheckBitmapPath(const std::string& base) { return base; }
std::string WriteCheckBitmap(ImageConverter&, const std::string&) { return {}; }

}  // namespace pixolo
