// The decoding side of picture import, built on Qt's image readers and, for
// PNG, on libpng itself: Qt's PNG reader decodes a picture whole, so a
// photo of 50 million pixels would take 200 MB or more, where libpng hands
// over one row at a time and the resampler takes each as it comes. Qt
// still judges a PNG's colour profile (ReadPngColours) and decodes the
// interlaced ones, whose rows come in seven passes. The
// terminal converter and the dialog reach it through the module that wraps
// it (import_module.cpp, loaded by ImportPictureFile); the tests, the
// fuzzer and the benchmarks call it directly.
#pragma once

#include <QIODevice>
#include <QImage>
#include <cstddef>
#include <cstdint>

#include "import/fitted_geometry.h"
#include "import/picture_format.h"
#include "import/picture_import.h"

namespace pixolo {

// What one decode may take besides its memory (kImportMemoryLimit): the
// pixels of the picture as the file stores it, which bound the time its
// decoding and scaling take, and for a JPEG the blocks its scans go
// through (each block once per scan that holds it), which bound the time a
// picture of many scans takes.
inline constexpr int64_t kDecodePixelLimit = 400'000'000;
// Qt's own limit on a picture its readers make, set for the process: the
// most it counts for a picture within kDecodePixelLimit, at 8 bytes a pixel,
// twice over for the row and column that a scaling reader adds.
inline constexpr int kReaderAllocationLimitMegabytes =
    static_cast<int>((2 * kDecodePixelLimit * 8) >> 20);
inline constexpr uint64_t kJpegScanBlockLimit = 64'000'000;

// Finds Qt's image readers and makes each of them, and keeps the libraries
// below them from writing on the terminal; at most once in a process.
// Without an application object, Qt takes the first thread that uses it for
// its main thread and moves the readers there; they stay until the process
// exits, and removing them then uses that thread's data. A thread that ends
// before the process (a batch's worker) must so never be the first to use
// Qt: a program that imports on such threads calls this first on the thread
// that outlives them. The functions below call it themselves, for a
// program that imports on one thread.
void PrepareImageReaders();

// What decoding a picture takes, judged from its headers.
struct DecodeCost {
  ImportError error = ImportError::kNone;  // the refusal, when it will not be decoded
  PictureFormat format = PictureFormat::kUnknown;
  // The memory the decoding and scaling take besides the file's bytes; with
  // those, at most kImportMemoryLimit.
  int64_t memoryBytes = 0;
};

// Judges the picture file in `file` (open for reading, not sequential) from
// its headers alone, reading no more of it than they take: its format,
// whether Qt has a reader for it (kNoDecoder), its size and the bytes per
// pixel of the decoder's output, for `mode` and `interlace` as
// DecodeAndFitPicture takes them.
DecodeCost MeasurePicture(QIODevice& file, ResizeMode mode, bool interlace);
// The same for the file of `length` bytes read through `read`.
DecodeCost MeasurePicture(const ReadFile& read, uint64_t length, ResizeMode mode, bool interlace);

// Decodes the picture file held in `bytes` and fits it to the screen with
// `mode` (kFit or kFill; kNone is taken as kFit) for the given interlace
// setting (on: 512 x 424 square dots; off: 512 x 212, each line two dots tall),
// taking at most `memoryBytes` besides the file's bytes (what MeasurePicture
// gave for it; -1: the limit less the file's bytes). A picture that would
// take more is refused as kTooLarge before it is decoded. Thread-safe.
ImportedBitmap DecodeAndFitPicture(const uint8_t* bytes, std::size_t length, ResizeMode mode,
                                   bool interlace, int64_t memoryBytes = -1);

// The same for the file of `length` bytes read through `read`, which is
// read as the decoding goes: a PNG (but an interlaced one) a row at a time
// into the resampler, a JPEG, WebP or TIFF through Qt's reader as it asks
// for it. A GIF, BMP or interlaced PNG is read whole first and held while
// it is decoded. `memoryBytes` counts the file's bytes out as above.
ImportedBitmap DecodeAndFitPicture(const ReadFile& read, uint64_t length, ResizeMode mode,
                                   bool interlace, int64_t memoryBytes = -1);

// Fits a picture that Qt's reader decoded whole (turned upright) to
// `fitted`, as the import fits the pictures it decodes with Qt's readers.
ImportedBitmap FitDecodedPicture(const QImage& image, const FittedSize& fitted, ResizeMode mode);

}  // namespace pixolo
