#include "import/picture_format.h"

#include <zlib.h>

#include <cstring>

namespace pixolo {

namespace {

bool StartsWith(const uint8_t* bytes, std::size_t length, const char* signature, std::size_t size) {
  return length >= size && std::memcmp(bytes, signature, size) == 0;
}

uint32_t ReadBig16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t ReadBig32(const uint8_t* p) { return ReadBig16(p) << 16 | ReadBig16(p + 2); }
uint32_t ReadLittle16(const uint8_t* p) { return p[0] | static_cast<uint32_t>(p[1]) << 8; }
uint32_t ReadLittle32(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// JPEG markers.
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;

bool IsStartOfFrame(uint8_t marker) {
  // C0..CF are frame headers except C4 (Huffman tables), C8 (reserved) and
  // CC (arithmetic conditioning).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsProgressive(uint8_t marker) {
  return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// Markers without a length: the restart markers and TEM.
bool IsStandalone(uint8_t marker) { return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01; }

void ReadFrameHeader(const uint8_t* segment, std::size_t size, uint8_t marker, JpegLayout& layout) {
  // precision, height, width, component count, then 3 bytes per component
  if (layout.frameFound || size < 6) return;
  const int32_t height = static_cast<int32_t>(ReadBig16(segment + 1));
  const int32_t width = static_cast<int32_t>(ReadBig16(segment + 3));
  const int components = segment[5];
  if (components == 0 || size < 6 + 3 * static_cast<std::size_t>(components)) return;
  int hMax = 1, vMax = 1;
  for (int c = 0; c < components; ++c) {
    const uint8_t sampling = segment[6 + 3 * c + 1];
    hMax = sampling >> 4 > hMax ? sampling >> 4 : hMax;
    vMax = (sampling & 15) > vMax ? sampling & 15 : vMax;
  }
  uint64_t blocks = 0;
  for (int c = 0; c < components; ++c) {
    const uint8_t sampling = segment[6 + 3 * c + 1];
    const uint64_t h = sampling >> 4 ? sampling >> 4 : 1;
    const uint64_t v = sampling & 15 ? sampling & 15 : 1;
    const uint64_t columns = (uint64_t(width) * h + 8 * hMax - 1) / (8 * uint64_t(hMax)) + h;
    const uint64_t rows = (uint64_t(height) * v + 8 * vMax - 1) / (8 * uint64_t(vMax)) + v;
    blocks += columns * rows;
  }
  layout.frameFound = true;
  layout.width = width;
  layout.height = height;
  layout.wholeFrameHeld = IsProgressive(marker);
  layout.coefficientBytes = blocks * 64 * sizeof(int16_t);
}

// A bitmap's run-length codes (RLE8 or RLE4, from `data`) reach their
// end-of-bitmap code before the file ends.
bool RunLengthCodesComplete(const uint8_t* data, std::size_t size, bool fourBit) {
  std::size_t at = 0;
  while (at + 2 <= size) {
    const uint8_t count = data[at];
    const uint8_t code = data[at + 1];
    at += 2;
    if (count != 0) continue;  // a run: count dots of one value
    if (code == 0) continue;   // end of line
    if (code == 1) return true;  // end of bitmap
    if (code == 2) {             // move by the next two bytes
      at += 2;
      continue;
    }
    // `code` dots given literally, padded to a whole number of 16-bit words.
    std::size_t bytes = fourBit ? (code + 1u) / 2 : code;
    at += (bytes + 1) & ~std::size_t{1};
  }
  return false;
}

bool BitmapComplete(const uint8_t* bytes, std::size_t length) {
  if (length < 26) return false;
  const uint32_t dataOffset = ReadLittle32(bytes + 10);
  const uint32_t infoSize = ReadLittle32(bytes + 14);
  uint64_t width, height, bitsPerPixel;
  uint32_t compression = 0;
  if (infoSize == 12) {  // the old core header: 16-bit sizes
    width = ReadLittle16(bytes + 18);
    height = ReadLittle16(bytes + 20);
    bitsPerPixel = ReadLittle16(bytes + 24);
  } else {
    if (length < 34) return false;
    const auto w = static_cast<int32_t>(ReadLittle32(bytes + 18));
    const auto h = static_cast<int32_t>(ReadLittle32(bytes + 22));
    width = w < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(w)) : uint64_t(w);
    height = h < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(h)) : uint64_t(h);
    bitsPerPixel = ReadLittle16(bytes + 28);
    compression = ReadLittle32(bytes + 30);
  }
  if (dataOffset > length) return false;
  const std::size_t available = length - dataOffset;
  switch (compression) {
    case 0:    // plain rows
    case 3:    // rows with bit-field masks
    case 6: {  // rows with bit-field masks and an alpha mask
      const uint64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
      return rowBytes == 0 || height <= available / rowBytes;
    }
    case 1:
      return RunLengthCodesComplete(bytes + dataOffset, available, false);
    case 2:
      return RunLengthCodesComplete(bytes + dataOffset, available, true);
    default:
      return true;  // no decoder takes these; it refuses them itself
  }
}

// Skips data sub-blocks (a size byte, then that many bytes) up to the empty
// one that ends them; false when the file ends first.
bool SkipSubBlocks(const uint8_t* bytes, std::size_t length, std::size_t& at) {
  while (at < length) {
    const uint8_t size = bytes[at++];
    if (size == 0) return true;
    at += size;
  }
  return false;
}

bool GifFirstImageComplete(const uint8_t* bytes, std::size_t length) {
  if (length < 13) return false;
  std::size_t at = 13;
  const uint8_t screenFlags = bytes[10];
  if (screenFlags & 0x80) at += 3u << ((screenFlags & 7) + 1);  // global colour table
  while (at < length) {
    const uint8_t block = bytes[at++];
    if (block == 0x21) {  // extension: a label, then sub-blocks
      ++at;
      if (!SkipSubBlocks(bytes, length, at)) return false;
    } else if (block == 0x2C) {  // image: descriptor, colour table, code size, sub-blocks
      if (at + 9 > length) return false;
      const uint8_t imageFlags = bytes[at + 8];
      at += 9;
      if (imageFlags & 0x80) at += 3u << ((imageFlags & 7) + 1);
      ++at;  // the smallest code size
      return SkipSubBlocks(bytes, length, at);
    } else {
      return false;  // the trailer before any image, or a block that does not exist
    }
  }
  return false;
}

// A PNG's chunks, each with a correct checksum, from its header chunk to
// its end chunk, with picture data between.
bool PngComplete(const uint8_t* bytes, std::size_t length) {
  std::size_t at = 8;  // past the signature
  bool first = true, data = false;
  while (length - at >= 12) {
    const uint32_t size = ReadBig32(bytes + at);
    if (size > length - at - 12) return false;
    const uint8_t* type = bytes + at + 4;
    const uint32_t stored = ReadBig32(type + 4 + size);
    if (crc32(crc32(0, nullptr, 0), type, size + 4) != stored) return false;
    if (first && std::memcmp(type, "IHDR", 4) != 0) return false;
    first = false;
    if (std::memcmp(type, "IDAT", 4) == 0) data = true;
    if (std::memcmp(type, "IEND", 4) == 0) return data;
    at += 12 + std::size_t{size};
  }
  return false;
}

}  // namespace

PictureFormat SniffPictureFormat(const uint8_t* bytes, std::size_t length) {
  if (StartsWith(bytes, length, "\x89PNG\r\n\x1a\n", 8)) return PictureFormat::kPng;
  if (StartsWith(bytes, length, "\xFF\xD8\xFF", 3)) return PictureFormat::kJpeg;
  if (StartsWith(bytes, length, "GIF87a", 6) || StartsWith(bytes, length, "GIF89a", 6)) {
    return PictureFormat::kGif;
  }
  if (length >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WEBP", 4) == 0) {
    return PictureFormat::kWebp;
  }
  if (StartsWith(bytes, length, "II*\0", 4) || StartsWith(bytes, length, "MM\0*", 4)) {
    return PictureFormat::kTiff;
  }
  if (StartsWith(bytes, length, "BM", 2)) return PictureFormat::kBmp;
  return PictureFormat::kUnknown;
}

JpegLayout ReadJpegLayout(const uint8_t* bytes, std::size_t length) {
  JpegLayout layout;
  if (!StartsWith(bytes, length, "\xFF\xD8", 2)) return layout;
  int scans = 0;
  std::size_t at = 2;
  while (at < length) {
    if (bytes[at] != 0xFF) return layout;  // not a marker where one must be
    while (at < length && bytes[at] == 0xFF) ++at;  // fill bytes
    if (at >= length) return layout;
    const uint8_t marker = bytes[at++];
    if (marker == kEndOfImage) {
      layout.complete = true;
      layout.wholeFrameHeld = layout.wholeFrameHeld || scans > 1;
      if (!layout.wholeFrameHeld) layout.coefficientBytes = 0;
      return layout;
    }
    if (IsStandalone(marker)) continue;
    if (at + 2 > length) return layout;
    const std::size_t size = ReadBig16(bytes + at);
    if (size < 2 || at + size > length) return layout;
    if (IsStartOfFrame(marker)) ReadFrameHeader(bytes + at + 2, size - 2, marker, layout);
    at += size;
    if (marker != kStartOfScan) continue;
    // Entropy-coded data: runs to the next marker other than a stuffed zero
    // or a restart marker.
    ++scans;
    for (;;) {
      const void* found = std::memchr(bytes + at, 0xFF, length - at);
      if (found == nullptr) return layout;
      at = static_cast<std::size_t>(static_cast<const uint8_t*>(found) - bytes);
      if (at + 1 >= length) return layout;
      const uint8_t next = bytes[at + 1];
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
        at += 2;
        continue;
      }
      if (next == 0xFF) {  // fill byte before a marker
        ++at;
        continue;
      }
      break;
    }
  }
  return layout;
}

bool IsPictureComplete(PictureFormat format, const uint8_t* bytes, std::size_t length) {
  switch (format) {
    case PictureFormat::kJpeg:
      return ReadJpegLayout(bytes, length).complete;
    case PictureFormat::kBmp:
      return BitmapComplete(bytes, length);
    case PictureFormat::kGif:
      return GifFirstImageComplete(bytes, length);
    case PictureFormat::kPng:
      return PngComplete(bytes, length);
    case PictureFormat::kWebp:
    case PictureFormat::kTiff:
      return true;
    case PictureFormat::kUnknown:
      break;
  }
  return false;
}

}  // namespace pixolo
