#include "outputs/check_bitmap_writer.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/bitmap_header.h"

namespace pixolo {

using namespace bitmap_header;

namespace {

// The information header that fits in a 54-byte file header.
constexpr int32_t kWrittenInfoHeaderSize = 40;

std::vector<std::string> Paths(const std::string& base, const ConversionSettings&) {
  return {CheckBitmapPath(base)};
}

WriteResult Stage(const ImageConverter& converter, const std::string& base, StagedFiles& staged) {
  const std::string path = CheckBitmapPath(base);
  const uint8_t* sourceHeader = converter.checkBitmap().data();
  const int32_t width = ReadInt32(sourceHeader + kWidthField);
  int64_t shown = ReadInt32(sourceHeader + kHeightField);
  // Without interlace the preview shows every source line twice.
  if (!converter.settings().interlace) shown *= 2;
  // Only the header of a successful conversion describes rows inside the
  // preview.
  if (width < 0 || width > kPlaneWidth || shown < 0 || shown > kPlaneHeight) {
    return {FileError::kCannotCreate, EINVAL, path};
  }
  const auto lines = static_cast<int32_t>(shown);
  const int32_t stride = (3 * width + 3) & ~3;
  const int32_t imageSize = lines * stride;

  std::vector<uint8_t> file(static_cast<std::size_t>(kBitmapHeaderSize + imageSize));
  std::memcpy(file.data(), sourceHeader, kBitmapHeaderSize);
  // The header describes this file, whatever the source's header said.
  WriteInt32(file.data() + kHeightField, lines);
  WriteInt32(file.data() + kFileSizeField, kBitmapHeaderSize + imageSize);
  WriteInt32(file.data() + kInfoHeaderSizeField, kWrittenInfoHeaderSize);
  WriteInt32(file.data() + kImageSizeField, imageSize);

  // The preview's display row r is its stored row 423 - r, so stored row
  // 424 - lines + j is display row lines - 1 - j: the top-left of the
  // preview, the right way up.
  const uint8_t* preview = converter.previewBitmap().data() + kBitmapHeaderSize;
  for (int32_t j = 0; j < lines; ++j) {
    std::memcpy(file.data() + kBitmapHeaderSize + j * stride,
                preview + (kPlaneHeight - lines + j) * kPreviewRowBytes,
                static_cast<std::size_t>(stride));
  }

  return staged.Stage(path, file.data(), kBitmapHeaderSize + imageSize);
}

}  // namespace

std::string CheckBitmapPath(const std::string& base) {
  const std::size_t slash = base.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return base.substr(0, nameStart) + "TEST_" + base.substr(nameStart) + ".bmp";
}

const OutputWriter kCheckBitmapWriter{Paths, Stage};

}  // namespace pixolo
