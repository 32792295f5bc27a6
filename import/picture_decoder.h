// The decoding side of picture import, built on Qt's image readers. The
// dialog, which has Qt anyway, calls DecodeAndFitPicture directly; the
// terminal converter reaches it only through the module that wraps it
// (import_module.cpp, loaded by ImportPicture).
#pragma once

#include <cstddef>
#include <cstdint>

#include "import/picture_import.h"

namespace pixolo {

// What one decode may take. A picture whose pixels, as the decoder holds
// them, would take more memory, or that has more pixels than the limit
// (which bounds the decoding time), is refused as ImportError::kTooLarge
// before it is decoded.
inline constexpr int kDecodeMemoryLimitMegabytes = 200;
inline constexpr int64_t kDecodePixelLimit = 400'000'000;

// Finds Qt's image readers and makes each of them, and keeps the libraries
// below them from writing on the terminal; at most once in a process.
// Without an application object, Qt takes the first thread that uses it for
// its main thread and moves the readers there; they stay until the process
// exits, and removing them then uses that thread's data. A thread that ends
// before the process (a batch's worker) must so never be the first to use
// Qt: a program that imports on such threads calls this first on the thread
// that outlives them. DecodeAndFitPicture calls it itself, for a program
// that imports on one thread.
void PrepareImageReaders();

// What ImportPicture does (see picture_import.h), in this process.
ImportedBitmap DecodeAndFitPicture(const uint8_t* bytes, std::size_t length, ResizeMode mode,
                                   int32_t interlace);

}  // namespace pixolo
