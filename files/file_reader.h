// Reading a whole file into a pool block, or a regular file in parts. Both
// report their outcome as a FileError code.
#pragma once

#include <cstdint>
#include <string>

#include "files/file_error.h"

namespace pixolo {

class ScratchPool;

struct [[nodiscard]] ReadResult {
  FileError error = FileError::kNone;
  uint8_t* block = nullptr;  // in the pool; meaningless unless error is kNone
  int32_t length = 0;        // the file's size in bytes
};

// A regular file open for reading, opened as ReadWholeFile opens it, to be
// read in parts.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file at `path`: kNotFound when it does not exist in a folder
  // that does, kCannotOpen for every other reason and for anything but a
  // regular file.
  FileError Open(const std::string& path);

  // The file's size in bytes when it was opened.
  int64_t size() const { return size_; }

  // Reads up to `length` bytes from `offset` into `into`: the count read,
  // fewer only where the file ends; -1 when the system reports an error.
  int64_t ReadAt(int64_t offset, uint8_t* into, int64_t length) const;

 private:
  int descriptor_ = -1;
  int64_t size_ = 0;
};

// Reads the file at `path` into one block of `pool` holding the file's bytes
// followed by `slack` zero bytes. Only regular files are read; a file of
// 2 GiB or more is refused with kNoMemory before anything is allocated. The
// block stays in the pool whatever the outcome.
ReadResult ReadWholeFile(ScratchPool& pool, const std::string& path, int32_t slack);

}  // namespace pixolo
