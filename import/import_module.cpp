// The decoding module that the terminal converter loads when it imports a
// picture: MeasurePicture and DecodeAndFitPicture behind the C entries of
// import_module_abi.h.
#include <QIODevice>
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

// The picture file as the loader reads it, for Qt's readers: only the
// parts a reader asks for are read.
class LoaderFile : public QIODevice {
 public:
  LoaderFile(PixoloImportRead read, void* file, uint64_t length)
      : read_(read), file_(file), length_(static_cast<qint64>(length)) {}
  bool isSequential() const override { return false; }
  qint64 size() const override { return length_; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 at = pos();
    const qint64 count = std::min(maxSize, length_ - at);
    if (count <= 0) return 0;
    const int64_t got = read_(file_, static_cast<uint64_t>(at), reinterpret_cast<uint8_t*>(data),
                              static_cast<uint64_t>(count));
    return got < 0 ? -1 : got;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  const PixoloImportRead read_;
  void* const file_;
  const qint64 length_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void pixolo_import_start_v2() {
  qInstallMessageHandler(DiscardQtMessage);
  pixolo::PrepareImageReaders();
}

extern "C" __attribute__((visibility("default"))) int32_t pixolo_import_measure_v2(
    PixoloImportRead read, void* file, uint64_t fileLength, int32_t mode, int32_t interlace,
    int64_t* memoryBytes, const char** formatName) {
  try {
    LoaderFile device(read, file, fileLength);
    // Unbuffered: a reader's reads go to the file as they are asked for.
    if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return kPixoloImportCannotRead;
    const pixolo::DecodeCost cost = pixolo::MeasurePicture(device, ModeOf(mode), interlace != 0);
    *memoryBytes = cost.memoryBytes;
    *formatName = pixolo::PictureFormatName(cost.format);
    return StatusOf(cost.error);
  } catch (...) {
    // Only memory can run out here: the picture is too large for this machine.
    return kPixoloImportTooLarge;
  }
}

extern "C" __attribute__((visibility("default"))) int32_t pixolo_import_picture_v2(
    const uint8_t* bytes, size_t length, int32_t mode, int32_t interlace, int64_t memoryBytes,
    uint8_t* bitmap, int32_t* bitmapLength) {
  try {
    const pixolo::ImportedBitmap imported =
        pixolo::DecodeAndFitPicture(bytes, length, ModeOf(mode), interlace != 0, memoryBytes);
    if (!imported.ok()) return StatusOf(imported.error);
    if (imported.file.size() > PIXOLO_IMPORT_MAX_BITMAP_BYTES) return kPixoloImportCannotRead;
    std::memcpy(bitmap, imported.file.data(), imported.file.size());
    *bitmapLength = static_cast<int32_t>(imported.file.size());
    return kPixoloImportDone;
  } catch (...) {
    return kPixoloImportTooLarge;
  }
}
