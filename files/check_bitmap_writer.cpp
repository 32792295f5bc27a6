#include "files/check_bitmap_writer.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/bitmap_header.h"
#include "engine/image_converter.h"
#include "files/whole_file.h"

namespace pixolo {

using namespace bitmap_header;

namespace {

// The information header that fits in a 54-byte file header.
constexpr int32_t kWrittenInfoHeaderSize = 40;

}  // namespace

std::string CheckBitmapPath(const std::string& base) {
  const std::size_t slash = base.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return base.substr(0, nameStart) + "TEST_" + base.substr(nameStart) + ".bmp";
}

std::string StageCheckBitmap(const ImageConverter& converter, const std::string& base,
                             StagedFiles& staged) {
  // The file is made in a buffer of its own from the loader's header.
  const auto file = std::make_unique<BitmapBuffer>(converter.checkBitmap());
  uint8_t* bitmap = file->data();
  const int32_t width = ReadInt32(bitmap + kWidthField);
  int64_t shown = ReadInt32(bitmap + kHeightField);
  // Without interlace the preview shows every source line twice.
  if (converter.settings().interlace == 0) shown *= 2;
  // Only a header that a successful conversion left describes rows inside
  // the preview; anything else is refused.
  if (width < 0 || width > kPlaneWidth || shown < 0 || shown > kPlaneHeight) {
    return messages::kCannotCreate;
  }
  const auto lines = static_cast<int32_t>(shown);
  WriteInt32(bitmap + kHeightField, lines);
  const int32_t stride = (3 * width + 3) & ~3;
  const int32_t imageSize = lines * stride;

  // The header describes this file, whatever the source's header said.
  WriteInt32(bitmap + kFileSizeField, kBitmapHeaderSize + imageSize);
  WriteInt32(bitmap + kInfoHeaderSizeField, kWrittenInfoHeaderSize);
  WriteInt32(bitmap + kImageSizeField, imageSize);

  // The preview's display row r is its stored row 423 - r, so stored row
  // 424 - lines + j is display row lines - 1 - j: the top-left of the
  // preview, the right way up.
  const uint8_t* preview = converter.previewBitmap().data() + kBitmapHeaderSize;
  for (int32_t j = 0; j < lines; ++j) {
    std::memcpy(bitmap + kBitmapHeaderSize + j * stride,
                preview + (kPlaneHeight - lines + j) * kPreviewRowBytes,
                static_cast<std::size_t>(stride));
  }

  return staged.Stage(CheckBitmapPath(base), bitmap, kBitmapHeaderSize + imageSize);
}

std::string WriteCheckBitmap(const ImageConverter& converter, const std::string& base) {
  StagedFiles staged;
  const std::string message = StageCheckBitmap(converter, base, staged);
  if (!message.empty()) return message;
  return staged.Commit();
}

}  // namespace pixolo
