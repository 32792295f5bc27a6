// What a batch would write, checked against its own inputs before anything
// is converted: no two files write the same output, and no output is one of
// the inputs. Both faces run this check and convert nothing when it fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// A file that a batch which keeps going leaves out, and why.
struct RefusedFile {
  int32_t index;
  OutputConflict conflict;
};

// Every conflict among the outputs of `files`, for a batch that keeps going:
// the first of two files writing one output is kept and the later one
// refused, a file that would write one of the inputs is refused, and a file
// given twice is refused the second time; a refused file writes nothing, so
// the files after it meet only the kept ones. In list order; the rules of
// FindOutputConflict, whose conflict is the first of these.
std::vector<RefusedFile> FindOutputConflicts(const FileList& files, const ConversionOptions& conversion,
                                             const OutputOptions& options);

}  // namespace pixolo::job
