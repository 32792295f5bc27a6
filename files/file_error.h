// Why a file could not be read or written. The files layer reports codes;
// the texts the user sees are looked up from them by the job layer
// (job/messages.h).
#pragma once

#include <cstdint>

namespace pixolo {

enum class FileError : uint8_t {
  kNone,
  kNotFound,      // reading: the file does not exist (its folder does)
  kCannotOpen,    // reading: every other reason the open failed
  kNoMemory,      // reading: the pool gave no block for the file
  kReadError,     // reading: fewer bytes arrived than the file's length
  kCannotCreate,  // writing: the file could not be created, written or put in place
};

}  // namespace pixolo
