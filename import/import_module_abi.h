// The C interface of the decoding module libpixolo-import.so, between the
// Qt-free loader (import_loader.cpp) and the module (import_module.cpp).
// The entry's name carries the interface's version: a module of another
// version is not taken.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define PIXOLO_IMPORT_ENTRY "pixolo_import_picture_v1"
#define PIXOLO_IMPORT_START "pixolo_import_start_v1"

enum PixoloImportStatus {
  kPixoloImportDone = 0,
  kPixoloImportCannotRead = 1,  // ImportError::kUnreadable
  kPixoloImportTooLarge = 2,    // ImportError::kTooLarge
};

// The largest bitmap file an import makes: a 54-byte header and 512 x 424
// pixels of 3 bytes.
#define PIXOLO_IMPORT_MAX_BITMAP_BYTES (54 + 512 * 424 * 3)

// Readies the module, once, on the thread that loaded it and before any
// import: Qt's image readers are found and made there, and that thread
// becomes Qt's main thread (see PrepareImageReaders in picture_decoder.h).
typedef void (*PixoloImportStart)(void);

// Decodes the picture file in `bytes` and fits it to the screen (`mode` 1
// fit, 2 fill; `interlace` 0 or 1). On kPixoloImportDone the bitmap file is
// in `bitmap` (room for PIXOLO_IMPORT_MAX_BITMAP_BYTES) and its length in
// `bitmapLength`. Thread-safe; never throws.
typedef int32_t (*PixoloImportEntry)(const uint8_t* bytes, size_t length, int32_t mode,
                                     int32_t interlace, uint8_t* bitmap, int32_t* bitmapLength);
