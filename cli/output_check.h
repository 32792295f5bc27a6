// What a batch would write, checked before anything is converted.
#pragma once

#include <string>

#include "cli/options.h"

namespace pixolo::cli {

// The usage error that the outputs of `files` would meet, "" when none: an
// output folder that is missing or not a folder, or a conflict among the
// outputs and inputs (job::FindOutputConflict). File names in it are
// quoted as a terminal line shows them.
std::string CheckOutputs(const job::FileList& files, const BatchOptions& options);

}  // namespace pixolo::cli
