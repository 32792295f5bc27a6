// What a batch would write, checked against its own inputs before anything
// is converted: no two files write the same output, and no output is one of
// the inputs. Both faces run this check and convert nothing when it fails.
#pragma once

#include <string>

#include "job/conversion_options.h"
#include "job/file_list.h"
#include "job/output_paths.h"

namespace pixolo::job {

// Why a batch's outputs may not be written.
struct [[nodiscard]] OutputConflict {
  enum class Kind {
    kNone,
    kGivenTwice,     // `first` is in the list twice
    kSameOutput,     // `first` and `second` would both write `output`
    kInputIsOutput,  // `first` would write `output`, which is the input `second`
  };
  Kind kind = Kind::kNone;
  std::string first;
  std::string second;
  std::string output;

  bool ok() const { return kind == Kind::kNone; }
};

// The first conflict among the outputs of `files`, in list order.
// - Output paths are compared after their folders are resolved (".", "..",
//   symbolic links to folders), so ./a.bmp and a.bmp collide; an output
//   name that is itself a symbolic link is taken as it is.
// - An output is an input when both name the same existing file: the same
//   path, a symbolic or hard link to it, or the same file reached through
//   an output folder.
OutputConflict FindOutputConflict(const FileList& files, const ConversionOptions& conversion,
                                  const OutputOptions& options);

}  // namespace pixolo::job
