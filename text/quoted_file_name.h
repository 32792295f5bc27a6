// File names as a terminal line shows them: a name that holds control
// characters or is not valid UTF-8 is quoted the way GNU ls quotes it
// ('a'$'\n''b'), so that one file name is always one line and every byte of
// it can still be told. Any other name is shown as it is.
#pragma once

#include <string>
#include <string_view>

namespace pixolo {

std::string QuotedFileName(std::string_view name);

}  // namespace pixolo
