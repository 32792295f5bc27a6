// The decoding module that the terminal converter loads when it imports a
// picture: DecodeAndFitPicture behind the C entry of import_module_abi.h.
#include <QtGlobal>
#include <cstring>

#include "import/import_module_abi.h"
#include "import/picture_decoder.h"

namespace {

// The decoders' warnings about damaged files would go to the terminal
// between the converter's own lines; the outcome is reported as a message.
void DiscardQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" __attribute__((visibility("default"))) void pixolo_import_start_v1() {
  qInstallMessageHandler(DiscardQtMessage);
  pixolo::PrepareImageReaders();
}

extern "C" __attribute__((visibility("default"))) int32_t pixolo_import_picture_v1(
    const uint8_t* bytes, size_t length, int32_t mode, int32_t interlace, uint8_t* bitmap,
    int32_t* bitmapLength) {
  try {
    const pixolo::ImportedBitmap imported = pixolo::DecodeAndFitPicture(
        bytes, length, mode == 2 ? pixolo::ResizeMode::kFill : pixolo::ResizeMode::kFit,
        interlace ? 1 : 0);
    if (imported.error == pixolo::ImportError::kTooLarge) return kPixoloImportTooLarge;
    if (!imported.ok() || imported.file.size() > PIXOLO_IMPORT_MAX_BITMAP_BYTES) {
      return kPixoloImportCannotRead;
    }
    std::memcpy(bitmap, imported.file.data(), imported.file.size());
    *bitmapLength = static_cast<int32_t>(imported.file.size());
    return kPixoloImportDone;
  } catch (...) {
    // Only memory can run out here: the picture is too large for this machine.
    return kPixoloImportTooLarge;
  }
}
