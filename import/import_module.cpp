// The decoding module that the terminal converter loads when it imports a
// picture: MeasurePicture and DecodeAndFitPicture behind the C entries of
// import_module_abi.h.
#include <QtGlobal>
#include <algorithm>
#include <cstring>

#include "import/import_module_abi.h"
#include "import/picture_decoder.h"

namespace {

// The decoders' warnings about damaged files would go to the terminal
// between the converter's own lines; the outcome is reported as a message.
void DiscardQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

pixolo::ResizeMode ModeOf(int32_t mode) {
  return mode == 2 ? pixolo::ResizeMode::kFill : pixolo::ResizeMode::kFit;
}

int32_t StatusOf(pixolo::ImportError error) {
  switch (error) {
    case pixolo::ImportError::kNone: return kPixoloImportDone;
    case pixolo::ImportError::kTooLarge: return kPixoloImportTooLarge;
    case pixolo::ImportError::kNoDecoder: return kPixoloImportNoDecoder;
    case pixolo::ImportError::kUnreadable:
    case pixolo::ImportError::kNotInstalled: break;
  }
  return kPixoloImportCannotRead;
}

// The picture file as the loader reads it.
pixolo::ReadFile ReadThroughLoader(PixoloImportRead read, void* file) {
  return [read, file](uint64_t offset, uint8_t* into, std::size_t length) -> std::size_t {
    const int64_t got = read(file, offset, into, length);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  };
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void pixolo_import_start_v3() {
  qInstallMessageHandler(DiscardQtMessage);
  pixolo::PrepareImageReaders();
}

extern "C" __attribute__((visibility("default"))) int32_t pixolo_import_measure_v3(
    PixoloImportRead read, void* file, uint64_t fileLength, int32_t mode, int32_t interlace,
    int64_t* memoryBytes, const char** formatName) {
  try {
    const pixolo::DecodeCost cost =
        pixolo::MeasurePicture(ReadThroughLoader(read, file), fileLength, ModeOf(mode), interlace != 0);
    *memoryBytes = cost.memoryBytes;
    *formatName = pixolo::PictureFormatName(cost.format);
    return StatusOf(cost.error);
  } catch (...) {
    // Only memory can run out here: the picture is too large for this machine.
    return kPixoloImportTooLarge;
  }
}

extern "C" __attribute__((visibility("default"))) int32_t pixolo_import_picture_v3(
    PixoloImportRead read, void* file, uint64_t fileLength, int32_t mode, int32_t interlace,
    int64_t memoryBytes, uint8_t* bitmap, int32_t* bitmapLength) {
  try {
    const pixolo::ImportedBitmap imported = pixolo::DecodeAndFitPicture(
        ReadThroughLoader(read, file), fileLength, ModeOf(mode), interlace != 0, memoryBytes);
    if (!imported.ok()) return StatusOf(imported.error);
    if (imported.file.size() > PIXOLO_IMPORT_MAX_BITMAP_BYTES) return kPixoloImportCannotRead;
    std::memcpy(bitmap, imported.file.data(), imported.file.size());
    *bitmapLength = static_cast<int32_t>(imported.file.size());
    return kPixoloImportDone;
  } catch (...) {
    return kPixoloImportTooLarge;
  }
}
