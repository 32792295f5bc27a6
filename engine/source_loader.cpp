#include "engine/source_loader.h"

#include <cstring>

#include "engine/bitmap_header.h"
#include "files/file_names.h"
#include "files/file_reader.h"

namespace pixolo {

using namespace bitmap_header;

namespace {

bool IsTrailingBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string_view SourcePath(std::string_view entry) {
  std::size_t length = entry.size();
  while (length > 0 && IsTrailingBlank(entry[length - 1])) --length;
  return entry.substr(0, length);
}

SourceFile ReadSource(std::string_view path, ScratchPool& pool) {
  SourceFile source;
  if (!HasBmpExtension(path)) {
    source.refusal = LoadError::kNotBmp;
    return source;
  }
  const ReadResult file = ReadWholeFile(pool, std::string(path), 0);
  source.refusal = file.error;
  if (file.error == FileError::kNone) {
    source.bytes = file.block;
    source.length = file.length;
  }
  return source;
}

ConversionResult LoadSource(std::string_view entry, bool interlace, ScratchPool& pool,
                            PictureSize& size, WorkGrid& workGrid, BitmapBuffer& previewBitmap,
                            BitmapBuffer& checkBitmap) {
  size = {};
  const SourceFile source = ReadSource(SourcePath(entry), pool);
  if (!source.refusal.ok()) return source.refusal;
  return UnpackSource(source.bytes, source.length, interlace, size, workGrid, previewBitmap,
                      checkBitmap);
}

ConversionResult UnpackSource(const uint8_t* bytes, int32_t length, bool interlace, PictureSize& size,
                        WorkGrid& workGrid, BitmapBuffer& previewBitmap, BitmapBuffer& checkBitmap) {
  size = {};
  // Too short to hold a bitmap header: no field of it is read.
  if (length < kBitmapHeaderSize) return LoadError::kUnsupportedFormat;

  const uint32_t dataOffset = ReadUint32(bytes + kDataOffsetField);
  const int32_t w = ReadInt32(bytes + kWidthField);
  const int32_t h = ReadInt32(bytes + kHeightField);
  const uint16_t bitsPerPixel = ReadUint16(bytes + kBitsPerPixelField);
  const uint32_t compression = ReadUint32(bytes + kCompressionField);

  if (w % 4 != 0) return LoadError::kWidthNotMultipleOf4;
  if (w > kPlaneWidth) return LoadError::kWidthOver512;
  if (h > (interlace ? kPlaneHeight : kNonInterlacedMaxHeight)) {
    return interlace ? LoadError::kHeightOver424 : LoadError::kHeightOver212;
  }
  if (w < kMinPictureSide || h < kMinPictureSide) return LoadError::kTooSmall;
  const uint64_t needed = uint64_t{dataOffset} + uint64_t(w) * uint64_t(h) * 3;
  if (needed > static_cast<uint64_t>(length) || bitsPerPixel != 24 || compression != 0) {
    return LoadError::kUnsupportedFormat;
  }

  // Rows are stored bottom-up: the last stored row is the picture's top row.
  const int32_t stride = (w * 3 + 3) & ~3;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = bytes + dataOffset + static_cast<std::size_t>(h - 1 - y) * stride;
    for (int32_t x = 0; x < w; ++x) {
      workGrid[y][x][kRed] = row[3 * x + 2];
      workGrid[y][x][kGreen] = row[3 * x + 1];
      workGrid[y][x][kBlue] = row[3 * x];
    }
  }

  std::memcpy(previewBitmap.data(), bytes, kBitmapHeaderSize);
  std::memcpy(checkBitmap.data(), bytes, kBitmapHeaderSize);
  WriteInt32(checkBitmap.data() + kDataOffsetField, kBitmapHeaderSize);
  WriteInt32(previewBitmap.data() + kWidthField, kPlaneWidth);
  WriteInt32(previewBitmap.data() + kHeightField, kPlaneHeight);

  size = {w, h};
  return {};
}

}  // namespace pixolo
