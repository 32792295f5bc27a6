// Rules on file names that do not depend on the locale.
#pragma once

#include <string>
#include <string_view>

namespace pixolo {

// Whether `path` ends in ".bmp", in any case.
bool HasBmpExtension(std::string_view path);

}  // namespace pixolo
