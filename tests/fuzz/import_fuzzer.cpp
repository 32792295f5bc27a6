// Feeds arbitrary bytes to the picture import as a picture file.
//
// Input layout:
//   byte 0: bit 0 interlace, bit 1 fill (else fit)
//   rest:   the picture file
//
// A file is either refused with one of the import's two messages, or it
// gives a bitmap file of a size the screen takes, which the converter's
// loader accepts as it is. Anything else aborts. Qt's decoders are not
// instrumented; the sanitizers still watch every access they make to the
// input and to what the import allocates.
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
    DecodeAndFitPicture(file.data(), file.size(), ResizeMode::kFit, 1);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool interlace = (data[0] & 1) != 0;
  const ResizeMode mode = data[0] & 2 ? ResizeMode::kFill : ResizeMode::kFit;
  const ImportedBitmap imported = DecodeAndFitPicture(data + 1, size - 1, mode, interlace);

  if (!imported.ok()) {
    if (imported.error != ImportError::kUnreadable && imported.error != ImportError::kTooLarge) {
      Fail("unknown refusal");
    }
    if (!imported.file.empty()) Fail("a bitmap beside a refusal");
    return 0;
  }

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
