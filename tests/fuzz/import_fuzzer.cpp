// Feeds arbitrary bytes to the picture import as a picture file.
//
// Input layout:
//   byte 0: bit 0 interlace, bit 1 fill (else fit)
//   rest:   the picture file
//
// A file is either refused with one of the import's messages, or it gives
// a bitmap file of a size the screen takes, which the converter's loader
// accepts as it is. What the import judges from the headers alone
// (MeasurePicture, before the terminal converter reads the rest of the
// file) agrees with the decoding: a picture measured within the limits is
// not too large when decoded within what was measured (but for a JPEG's
// scans, which only the whole file shows), and one refused from its headers
// is refused when decoded. Anything else aborts. Qt's decoders and the
// format libraries are not instrumented; the sanitizers still watch every access they make to the
// input and to what the import allocates.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/bitmap_header.h"
#include "import/picture_decoder.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/import/picture_fixtures.h"

namespace {

using namespace pixolo;
using namespace pixolo::bitmap_header;
using fuzz::Fail;

// The planes the loader fills, for the whole process.
fuzz::LoaderPlanes* planes = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  planes = new fuzz::LoaderPlanes;
  // The decoders' plugins load on first use and stay: load them before the
  // first input, so that what they keep is not taken for a leak of it.
  QImage sample(8, 8, QImage::Format_ARGB32);
  sample.fill(qRgba(10, 200, 30, 128));
  for (const char* format : {"png", "jpeg", "webp", "tiff", "bmp"}) {
    const std::vector<uint8_t> file = test::EncodeWithQt(sample, format);
    static_cast<void>(DecodeAndFitPicture(file.data(), file.size(), ResizeMode::kFit, 1));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool interlace = (data[0] & 1) != 0;
  const ResizeMode mode = data[0] & 2 ? ResizeMode::kFill : ResizeMode::kFit;
  const uint8_t* bytes = data + 1;
  const std::size_t length = size - 1;
  QBuffer picture;
  picture.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length)));
  if (!picture.open(QIODevice::ReadOnly)) Fail("the buffer did not open");
  const DecodeCost cost = MeasurePicture(picture, mode, interlace);
  const bool measuredOk = cost.error == ImportError::kNone;
  if (measuredOk && (cost.memoryBytes < 0 || cost.memoryBytes + int64_t(length) > kImportMemoryLimit)) {
    Fail("measured beyond the limit");
  }
  // A picture that takes more than this to decode is only measured: its
  // decoding, tens of millions of pixels through instrumented code, takes
  // longer than a run's time limit allows, and the import_cost test runs
  // such pictures through the real program instead.
  constexpr int64_t kLargestDecoded = int64_t{32} << 20;
  if (measuredOk && cost.memoryBytes > kLargestDecoded) return 0;
  const ImportedBitmap imported =
      DecodeAndFitPicture(bytes, length, mode, interlace, measuredOk ? cost.memoryBytes : -1);

  if (!imported.ok()) {
    if (imported.error != ImportError::kUnreadable && imported.error != ImportError::kTooLarge &&
        imported.error != ImportError::kNoDecoder) {
      Fail("unknown refusal");
    }
    if (!imported.file.empty()) Fail("a bitmap beside a refusal");
    if (measuredOk && imported.error == ImportError::kTooLarge && cost.format != PictureFormat::kJpeg) {
      Fail("measured within the limits, too large when decoded");
    }
    return 0;
  }
  if (!measuredOk) Fail("refused from the headers, decoded all the same");

  const std::vector<uint8_t>& file = imported.file;
  if (file.size() < static_cast<std::size_t>(kBitmapHeaderSize)) Fail("bitmap shorter than its header");
  const uint32_t width = ReadUint32(file.data() + kWidthField);
  const uint32_t lines = ReadUint32(file.data() + kHeightField);
  const uint32_t maxLines = interlace ? 424 : 212;
  if (width < 8 || width > 512 || width % 4 != 0 || lines < 8 || lines > maxLines) {
    Fail("bitmap of impossible size");
  }
  if (mode == ResizeMode::kFill && (width != 512 || lines != maxLines)) Fail("fill short of the screen");
  if (file.size() != kBitmapHeaderSize + width * lines * 3 ||
      ReadUint32(file.data() + kFileSizeField) != file.size()) {
    Fail("bitmap size wrong");
  }

  if (!planes->Unpack(file.data(), static_cast<int32_t>(file.size()), interlace).ok()) {
    Fail("the loader refused an imported bitmap");
  }
  if (planes->size.width != static_cast<int32_t>(width) || planes->size.height != static_cast<int32_t>(lines)) {
    Fail("the loader took another size");
  }
  return 0;
}
