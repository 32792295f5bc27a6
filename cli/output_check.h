// What a batch would write, checked before anything is converted.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"

namespace pixolo::cli {

// The usage error that the outputs of `files` would meet, "" when none: an
// output folder that is missing or not a folder, or two files that would
// write the same path. Paths are compared after their folders are resolved
// (".", "..", symbolic links to folders), so ./a.bmp and a.bmp collide; an
// output name that is itself a symbolic link is taken as it is.
std::string CheckOutputs(const std::vector<std::string>& files, const BatchOptions& options);

}  // namespace pixolo::cli
