#include "files/file_names.h"

#include "text/ascii.h"

namespace pixolo {

bool HasBmpExtension(std::string_view path) {
  return path.size() >= 4 && AsciiLower(path.substr(path.size() - 4)) == ".bmp";
}

}  // namespace pixolo
