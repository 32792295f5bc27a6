#include "files/page_image_writer.h"

#include "engine/image_converter.h"

namespace pixolo {

// Not written yet.
std::string WritePageImages(const ImageConverter&, const std::string&) { return {}; }

}  // namespace pixolo
