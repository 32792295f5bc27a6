// What a batch would write, checked before anything is converted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"

namespace pixolo::cli {

// The usage error that the outputs of `files` would meet, "" when none: an
// output folder that is missing or not a folder, or, unless the batch keeps
// going, a conflict among the outputs and inputs (job::FindOutputConflict).
// File names in it are quoted as a terminal line shows them.
std::string CheckOutputs(const job::FileList& files, const BatchOptions& options);

// The files a batch that keeps going converts: those of the list that no
// conflict leaves out (job::FindOutputConflicts), each with its index in
// the list, and the files left out with the conflict's message.
struct KeptFiles {
  job::FileList files;
  std::vector<int32_t> listIndex;  // of each kept file
  struct Refused {
    int32_t listIndex;
    std::string message;  // file names quoted as a terminal line shows them
  };
  std::vector<Refused> refused;
};
KeptFiles LeaveOutConflicts(const job::FileList& files, const BatchOptions& options);

}  // namespace pixolo::cli
