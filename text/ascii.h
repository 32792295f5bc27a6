// Text rules that do not depend on the locale, for names, option values and
// language tags.
#pragma once

#include <string>
#include <string_view>

namespace pixolo {

// `text` with A-Z turned to a-z and every other byte as it is.
std::string AsciiLower(std::string_view text);

}  // namespace pixolo
