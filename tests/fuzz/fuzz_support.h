// What the fuzz targets share: how a failed check ends the run, the scratch
// folder and source file that a target writes for every input, and the
// planes the source loader fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/planes.h"
#include "engine/source_loader.h"

namespace pixolo::fuzz {

// Reports a failed check on standard error as "<target>: what detail" and
// aborts, so that libFuzzer keeps the input that made it.
[[noreturn]] void Fail(const char* what, const std::string& detail = {});

// Makes a fresh folder "pixolo-<name>-XXXXXX", in memory (/dev/shm) where
// there is one, since a target writes its files for every input, else in the
// system's temporary folder. It goes with its contents when the process
// exits. Returns its path. Called once.
std::string MakeScratchFolder(const char* name);

// Creates the empty file `path` for reading and writing; returns its descriptor.
int CreateFile(const std::string& path);

// Makes the file of descriptor `fd` hold exactly the `length` bytes at
// `bytes`, rewriting it in place.
void RewriteFile(int fd, const uint8_t* bytes, std::size_t length);

// The planes the source loader fills (about 5 MB: make them with
// std::make_unique).
struct LoaderPlanes {
  PictureSize size;
  WorkGrid workGrid{};
  BitmapBuffer previewBitmap{};
  BitmapBuffer checkBitmap{};

  // UnpackSource of the `length` bytes at `bytes` into these planes.
  ConversionResult Unpack(const uint8_t* bytes, int32_t length, bool interlace);
};

}  // namespace pixolo::fuzz
