// The C interface of the decoding module libpixolo-import.so, between the
// Qt-free loader (import_loader.cpp) and the module (import_module.cpp).
// The entries' names carry the interface's version: a module of another
// version is not taken.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define PIXOLO_IMPORT_START "pixolo_import_start_v3"
#define PIXOLO_IMPORT_MEASURE "pixolo_import_measure_v3"
#define PIXOLO_IMPORT_ENTRY "pixolo_import_picture_v3"

enum PixoloImportStatus {
  kPixoloImportDone = 0,
  kPixoloImportCannotRead = 1,  // ImportError::kUnreadable
  kPixoloImportTooLarge = 2,    // ImportError::kTooLarge
  kPixoloImportNoDecoder = 3,   // ImportError::kNoDecoder
};

// The largest bitmap file an import makes: a 54-byte header and 512 x 424
// pixels of 3 bytes.
#define PIXOLO_IMPORT_MAX_BITMAP_BYTES (54 + 512 * 424 * 3)

// Readies the module, once, on the thread that loaded it and before any
// import: Qt's image readers are found and made there, and that thread
// becomes Qt's main thread (see PrepareImageReaders in picture_decoder.h).
typedef void (*PixoloImportStart)(void);

// Reads up to `length` bytes of the picture file `file` from `offset` into
// `into`: the count read, fewer only where the file ends; -1 on an error.
typedef int64_t (*PixoloImportRead)(void* file, uint64_t offset, uint8_t* into, uint64_t length);

// Judges the picture file of `fileLength` bytes from its headers alone,
// read through `read`, for `mode` (1 fit, 2 fill) and `interlace` (0 or 1):
// kPixoloImportDone with the memory its decoding takes besides the file's
// own bytes in `memoryBytes`, or the refusal; with kPixoloImportNoDecoder
// the format's name in `formatName` (a text of the module's, kept as long
// as it is loaded). Thread-safe; never throws.
typedef int32_t (*PixoloImportMeasure)(PixoloImportRead read, void* file, uint64_t fileLength,
                                       int32_t mode, int32_t interlace, int64_t* memoryBytes,
                                       const char** formatName);

// Decodes the picture file of `fileLength` bytes, read through `read` as
// the decoding goes (the module holds the file's bytes only where its
// format needs them whole), and fits it to the screen within `memoryBytes`
// besides the file's own (what the measure gave). On kPixoloImportDone the
// bitmap file is in `bitmap` (room for PIXOLO_IMPORT_MAX_BITMAP_BYTES) and
// its length in `bitmapLength`. Thread-safe; never throws.
typedef int32_t (*PixoloImportEntry)(PixoloImportRead read, void* file, uint64_t fileLength,
                                     int32_t mode, int32_t interlace, int64_t memoryBytes,
                                     uint8_t* bitmap, int32_t* bitmapLength);
