// Importing pictures of the common formats: the picture is decoded, its
// orientation and colours put right, and it is scaled to the screen with the
// MSX2's dot shape. The result is a 24-bit, uncompressed, bottom-up bitmap
// file held in memory, which the converter's loader takes like any bitmap
// file (ImageConverter::Convert).
//
// Nothing here needs Qt. The decoding module (libpixolo-import.so, built on
// Qt's image readers) is loaded the first time a picture is imported, so a
// program that never imports a picture never loads Qt.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "files/file_error.h"

namespace pixolo {

// How a picture is brought to the screen.
enum class ResizeMode : int32_t {
  kNone = 0,  // not imported: the loader takes bitmap files as they are
  kFit = 1,   // the largest size that fits the screen, keeping the picture's shape
  kFill = 2,  // the whole screen covered, keeping the shape; the centre is kept
};

// The memory one import may take: the picture file's bytes, which are held
// while it is decoded, and what its decoder holds. It is also what all the
// imports of a process take at once (ImportBudget).
inline constexpr int64_t kImportMemoryLimit = int64_t{200} << 20;

// Why a picture could not be imported; job/messages.h gives the texts.
enum class ImportError : uint8_t {
  kNone,
  kUnreadable,    // not a picture of a supported format, or undecodable, cut short or damaged
  kTooLarge,      // too large to decode within the memory and time an import may take
  kNoDecoder,     // a picture of a supported format for which Qt has no reader installed
  kNotInstalled,  // the decoding module could not be loaded
};

struct [[nodiscard]] ImportedBitmap {
  ImportError error = ImportError::kNone;
  FileError fileError = FileError::kNone;  // the picture file could not be read
  // kNoDecoder: the format's name ("WebP"); kNotInstalled: the module's
  // path and the system's reason, "/usr/lib/pixolo/libpixolo-import.so:
  // cannot open shared object file: No such file or directory".
  std::string detail;
  std::vector<uint8_t> file;  // the bitmap file: 54-byte header, then the rows

  bool ok() const { return error == ImportError::kNone && fileError == FileError::kNone; }
};

// The memory that imports take, shared by the imports that run at the same
// time (the threads of a batch): before a picture is decoded, its import
// takes what the picture will cost, waiting while the others hold too much
// of it, and gives it back when done.
class ImportBudget {
 public:
  explicit ImportBudget(int64_t bytes = kImportMemoryLimit) : bytes_(bytes) {}

  int64_t bytes() const { return bytes_; }

  // Takes `bytes`, waiting until that much is free; false at once when it
  // is more than the whole budget.
  bool Take(int64_t bytes);
  void Give(int64_t bytes);

 private:
  const int64_t bytes_;
  std::mutex mutex_;
  std::condition_variable given_;
  int64_t taken_ = 0;
};

// Loads the decoding module, if it is not loaded yet, and readies its
// decoders on the calling thread, which Qt then takes for its main thread
// for the rest of the process. A program that imports on threads that end
// before it does (a batch's workers) calls this first on the thread that
// outlives them; ImportPictureFile calls it itself.
void PreparePictureImport();

// Imports the picture file at `path` and fits it to the screen with `mode`
// (kFit or kFill; kNone is taken as kFit) for the given interlace setting
// (on: 512 x 424 square dots; off: 512 x 212, each line two dots tall). The
// file's headers are read and judged first: a file larger than the budget,
// or a picture that would cost more than it, is refused as kTooLarge before
// the rest of the file is read. What the picture costs is then taken from
// `budget` for as long as it is read and decoded. Thread-safe.
ImportedBitmap ImportPictureFile(const std::string& path, ResizeMode mode, bool interlace,
                                 ImportBudget& budget);

// The base of the output names for an imported picture: a name ending in
// ".bmp" (any case) loses those four characters, as for bitmap files
// converted as they are; any other name loses its extension, the text from
// the last dot of the file's name on. "photo.jpeg" gives "photo", so the
// outputs are photo.S60, photo.S61 and TEST_photo.bmp. A name with no dot,
// or whose only dot begins it, is kept whole.
std::string ImportedOutputBase(const std::string& path);

}  // namespace pixolo
