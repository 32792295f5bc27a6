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

// What ImportPicture does (see picture_import.h), in this process.
ImportedBitmap DecodeAndFitPicture(const uint8_t* bytes, std::size_t length, ResizeMode mode,
                                   int32_t interlace);

}  // namespace pixolo
