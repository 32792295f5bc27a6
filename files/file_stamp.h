// What tells one state of a file from another without reading it: its size
// and the time it was last modified, as the system keeps them.
#pragma once

#include <cstdint>
#include <string>

namespace pixolo {

struct FileStamp {
  int64_t size = -1;          // -1: the file could not be looked at
  int64_t modifiedNanoseconds = 0;  // since the epoch

  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path`, following symbolic links; size -1 when
// there is no such file or it cannot be looked at.
FileStamp StampOf(const std::string& path);

}  // namespace pixolo
