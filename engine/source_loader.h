// Reading the source bitmap: the extension rule and the read, the acceptance
// rules, the unpacking into the work grid and the two bitmap headers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/planes.h"
#include "files/file_error.h"

namespace pixolo {

class ScratchPool;

// The path the loader reads for a file list entry: the entry without the
// white space at its end (space, tab, line feed, vertical tab, form feed,
// carriage return); nothing is removed at the front.
std::string_view SourcePath(std::string_view entry);

// Why the loader refused a source, in the order its rules are checked.
enum class LoadError : uint8_t {
  kNone,
  kNotBmp,               // the name does not end in ".bmp"
  kUnreadable,           // the file could not be read; ConversionResult::fileError says why
  kWidthNotMultipleOf4,
  kWidthOver512,
  kHeightOver212,        // without interlace
  kHeightOver424,        // with interlace
  kTooSmall,             // narrower or lower than 8 dots
  kUnsupportedFormat,    // not 24 bits, compressed, or shorter than its pixels
};

// The outcome of a conversion. Only loading the source can fail; once a
// picture is accepted the conversion completes. A loader rule or a file
// error converts to a result of its own.
struct [[nodiscard]] ConversionResult {
  LoadError error = LoadError::kNone;
  FileError fileError = FileError::kNone;  // for kUnreadable

  constexpr ConversionResult() = default;
  constexpr ConversionResult(LoadError rule) : error(rule) {}
  constexpr ConversionResult(FileError file)
      : error(file == FileError::kNone ? LoadError::kNone : LoadError::kUnreadable),
        fileError(file) {}

  constexpr bool ok() const { return error == LoadError::kNone; }
  friend constexpr bool operator==(const ConversionResult&, const ConversionResult&) = default;
};

// A source file's bytes, read into a pool block or imported, and why there
// are none.
struct [[nodiscard]] SourceFile {
  ConversionResult refusal;  // kNotBmp or kUnreadable; ok when the bytes are there
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
};

// The first part of the stage: the extension rule on `path` (a SourcePath),
// then the read of the whole file into a block of `pool`.
SourceFile ReadSource(std::string_view path, ScratchPool& pool);

// The whole stage: ReadSource of the entry's SourcePath, then UnpackSource.
ConversionResult LoadSource(std::string_view entry, bool interlace, ScratchPool& pool,
                            PictureSize& size, WorkGrid& workGrid, BitmapBuffer& previewBitmap,
                            BitmapBuffer& checkBitmap);

// The rest of the stage: checks the file's `length` bytes at `bytes` against
// the acceptance rules, whose height limit `interlace` sets. Imported
// pictures come here from memory. An accepted
// picture's dots go into the red, green and blue of `workGrid`, its header
// into those of `previewBitmap` and `checkBitmap`, and its size into `size`.
// Otherwise the result names the first rule that failed, with `size` 0 x 0.
// The planes are expected cleared.
ConversionResult UnpackSource(const uint8_t* bytes, int32_t length, bool interlace, PictureSize& size,
                        WorkGrid& workGrid, BitmapBuffer& previewBitmap, BitmapBuffer& checkBitmap);

}  // namespace pixolo
