#include "files/check_bitmap_writer.h"

#include <cstdint>
#include <cstring>

#include "engine/image_converter.h"
#include "files/whole_file.h"

namespace pixolo {

namespace {

constexpr int kFileSizeField = 2;
constexpr int kInfoHeaderSizeField = 14;
constexpr int kWidthField = 18;
constexpr int kHeightField = 22;
constexpr int kImageSizeField = 34;
// The information header that fits in a 54-byte file header.
constexpr int32_t kInfoHeaderSize = 40;

int32_t ReadInt32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

void WriteInt32(uint8_t* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

std::string CheckBitmapPath(const std::string& base) {
  const std::size_t slash = base.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return base.substr(0, nameStart) + "TEST_" + base.substr(nameStart) + ".bmp";
}

std::string WriteCheckBitmap(ImageConverter& converter, const std::string& base) {
  uint8_t* bitmap = converter.checkBitmap.data();
  const int32_t width = ReadInt32(bitmap + kWidthField);
  int64_t shown = ReadInt32(bitmap + kHeightField);
  // Without interlace the preview shows every source line twice.
  if (converter.settings().interlace == 0) shown *= 2;
  // Only a header that a successful conversion left describes rows inside
  // the preview; anything else (a second run on one conversion) is refused.
  if (width < 0 || width > kPlaneWidth || shown < 0 || shown > kPlaneHeight) {
    return messages::kCannotCreate;
  }
  const auto lines = static_cast<int32_t>(shown);
  WriteInt32(bitmap + kHeightField, lines);
  const int32_t stride = (3 * width + 3) & ~3;
  const int32_t imageSize = lines * stride;

  // The header describes this file, whatever the source's header said.
  WriteInt32(bitmap + kFileSizeField, kBitmapHeaderSize + imageSize);
  WriteInt32(bitmap + kInfoHeaderSizeField, kInfoHeaderSize);
  WriteInt32(bitmap + kImageSizeField, imageSize);

  // The preview's display row r is its stored row 423 - r, so stored row
  // 424 - lines + j is display row lines - 1 - j: the top-left of the
  // preview, the right way up.
  const uint8_t* preview = converter.previewBitmap.data() + kBitmapHeaderSize;
  for (int32_t j = 0; j < lines; ++j) {
    std::memcpy(bitmap + kBitmapHeaderSize + j * stride,
                preview + (kPlaneHeight - lines + j) * kPreviewRowBytes,
                static_cast<std::size_t>(stride));
  }

  return WriteWholeFile(CheckBitmapPath(base), bitmap, kBitmapHeaderSize + imageSize);
}

}  // namespace pixolo
