#include "import/picture_format.h"

#include <zlib.h>

#include <algorithm>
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

// A file read a window at a time through a ReadFile, for walking its
// headers byte by byte.
class FileWindow {
 public:
  FileWindow(const ReadFile& read, uint64_t length) : read_(read), length_(length) {}

  uint64_t length() const { return length_; }

  // The byte at `at`; -1 past the end of the file.
  int At(uint64_t at) {
    if (!Load(at)) return -1;
    return window_[at - start_];
  }

  // Copies `size` bytes from `at`; false when the file ends first.
  bool Copy(uint64_t at, uint8_t* into, std::size_t size) {
    if (at > length_ || size > length_ - at) return false;
    return read_(at, into, size) == size;
  }

  // The first `value` at or after `from`; length() when there is none.
  uint64_t Find(uint8_t value, uint64_t from) {
    for (uint64_t at = from; Load(at); at = start_ + filled_) {
      const uint8_t* begin = window_ + (at - start_);
      const void* found = std::memchr(begin, value, filled_ - (at - start_));
      if (found != nullptr) return at + static_cast<uint64_t>(static_cast<const uint8_t*>(found) - begin);
    }
    return length_;
  }

 private:
  // Brings the byte at `at` into the window; false past the end.
  bool Load(uint64_t at) {
    if (at >= start_ && at - start_ < filled_) return true;
    if (at >= length_) return false;
    start_ = at;
    filled_ = read_(at, window_, static_cast<std::size_t>(std::min<uint64_t>(sizeof window_, length_ - at)));
    return filled_ > 0;
  }

  const ReadFile& read_;
  const uint64_t length_;
  uint8_t window_[1 << 16];
  uint64_t start_ = 0;
  std::size_t filled_ = 0;
};

// JPEG markers.
constexpr int kStartOfImage = 0xD8;
constexpr int kEndOfImage = 0xD9;
constexpr int kStartOfScan = 0xDA;
// The most components a frame has in the decoder.
constexpr int kMaxComponents = 10;

bool IsStartOfFrame(int marker) {
  // C0..CF are frame headers except C4 (Huffman tables), C8 (reserved) and
  // CC (arithmetic conditioning).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsProgressive(int marker) {
  return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// Markers without a length: the restart markers and TEM.
bool IsStandalone(int marker) { return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01; }

// The frame's components: their identifiers and how many blocks of
// coefficients each has.
struct JpegFrame {
  int components = 0;
  uint8_t ids[kMaxComponents] = {};
  uint64_t blocks[kMaxComponents] = {};
  bool progressive = false;
};

void ReadFrameHeader(const uint8_t* segment, std::size_t size, int marker, JpegLayout& layout,
                     JpegFrame& frame) {
  // precision, height, width, component count, then 3 bytes per component
  if (layout.frameFound || size < 6) return;
  const int32_t height = static_cast<int32_t>(ReadBig16(segment + 1));
  const int32_t width = static_cast<int32_t>(ReadBig16(segment + 3));
  const int components = segment[5];
  if (components == 0 || components > kMaxComponents ||
      size < 6 + 3 * static_cast<std::size_t>(components)) {
    return;
  }
  int hMax = 1, vMax = 1;
  for (int c = 0; c < components; ++c) {
    const uint8_t sampling = segment[6 + 3 * c + 1];
    hMax = sampling >> 4 > hMax ? sampling >> 4 : hMax;
    vMax = (sampling & 15) > vMax ? sampling & 15 : vMax;
  }
  for (int c = 0; c < components; ++c) {
    const uint8_t sampling = segment[6 + 3 * c + 1];
    const uint64_t h = sampling >> 4 ? sampling >> 4 : 1;
    const uint64_t v = sampling & 15 ? sampling & 15 : 1;
    const uint64_t columns = (uint64_t(width) * h + 8 * hMax - 1) / (8 * uint64_t(hMax)) + h;
    const uint64_t rows = (uint64_t(height) * v + 8 * vMax - 1) / (8 * uint64_t(vMax)) + v;
    frame.ids[c] = segment[6 + 3 * c];
    frame.blocks[c] = columns * rows;
  }
  frame.components = components;
  frame.progressive = IsProgressive(marker);
  layout.frameFound = true;
  layout.width = width;
  layout.height = height;
}

// A scan's header: how many of the frame's components it holds, and their
// blocks.
void ReadScanHeader(const uint8_t* segment, std::size_t size, const JpegFrame& frame,
                    JpegLayout& layout) {
  if (size < 1) return;
  const int components = segment[0];
  uint64_t blocks = 0;
  for (int i = 0; i < components && 1 + 2 * static_cast<std::size_t>(i) < size; ++i) {
    for (int c = 0; c < frame.components; ++c) {
      if (frame.ids[c] == segment[1 + 2 * i]) blocks += frame.blocks[c];
    }
  }
  if (!layout.scanFound && layout.frameFound) {
    layout.scanFound = true;
    layout.wholeFrameHeld = frame.progressive || components < frame.components;
    if (layout.wholeFrameHeld) {
      for (int c = 0; c < frame.components; ++c) {
        layout.coefficientBytes += frame.blocks[c] * 64 * sizeof(int16_t);
      }
    }
  }
  layout.scanBlocks += blocks;
}

// Walks a JPEG file's markers: through the first scan's header only, or
// through every scan to the end-of-image marker.
JpegLayout WalkJpeg(FileWindow& file, bool wholeFile) {
  JpegLayout layout;
  JpegFrame frame;
  if (file.At(0) != 0xFF || file.At(1) != kStartOfImage) return layout;
  uint8_t segment[1 << 16];
  uint64_t at = 2;
  for (;;) {
    if (file.At(at) != 0xFF) return layout;  // not a marker where one must be
    while (file.At(at) == 0xFF) ++at;         // fill bytes
    const int marker = file.At(at++);
    if (marker < 0) return layout;
    if (marker == kEndOfImage) {
      layout.complete = true;
      return layout;
    }
    if (IsStandalone(marker)) continue;
    const int high = file.At(at), low = file.At(at + 1);
    if (high < 0 || low < 0) return layout;
    const std::size_t size = static_cast<std::size_t>(high << 8 | low);
    if (size < 2 || size > file.length() - at) return layout;
    if (IsStartOfFrame(marker) || marker == kStartOfScan) {
      if (!file.Copy(at + 2, segment, size - 2)) return layout;
      if (marker == kStartOfScan) {
        ReadScanHeader(segment, size - 2, frame, layout);
        if (!wholeFile) return layout;
      } else {
        ReadFrameHeader(segment, size - 2, marker, layout, frame);
      }
    }
    at += size;
    if (marker != kStartOfScan) continue;
    // Entropy-coded data: runs to the next marker other than a stuffed zero
    // or a restart marker.
    for (;;) {
      at = file.Find(0xFF, at);
      const int next = file.At(at + 1);
      if (next < 0) return layout;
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

const char* PictureFormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng: return "PNG";
    case PictureFormat::kJpeg: return "JPEG";
    case PictureFormat::kGif: return "GIF";
    case PictureFormat::kWebp: return "WebP";
    case PictureFormat::kTiff: return "TIFF";
    case PictureFormat::kBmp: return "BMP";
    case PictureFormat::kUnknown: break;
  }
  return "";
}

JpegLayout ReadJpegHeader(const ReadFile& read, uint64_t length) {
  FileWindow file(read, length);
  return WalkJpeg(file, false);
}

ReadFile ReadFromMemory(const uint8_t* bytes, std::size_t length) {
  return [bytes, length](uint64_t offset, uint8_t* into, std::size_t size) {
    const std::size_t count = offset < length ? std::min<std::size_t>(size, length - offset) : 0;
    if (count > 0) std::memcpy(into, bytes + offset, count);
    return count;
  };
}

JpegLayout ReadJpegLayout(const uint8_t* bytes, std::size_t length) {
  return ReadJpegLayout(ReadFromMemory(bytes, length), length);
}

JpegLayout ReadJpegLayout(const ReadFile& read, uint64_t length) {
  FileWindow file(read, length);
  return WalkJpeg(file, true);
}

DeclaredSize ReadGifCanvas(const ReadFile& read, uint64_t length) {
  FileWindow file(read, length);
  uint8_t header[13];
  if (!file.Copy(0, header, sizeof header)) return {};
  const DeclaredSize screen{ReadLittle16(header + 6), ReadLittle16(header + 8)};
  uint64_t at = 13;
  if (header[10] & 0x80) at += 3u << ((header[10] & 7) + 1);  // global colour table
  for (;;) {
    const int block = file.At(at++);
    if (block == 0x21) {  // extension: a label, then sub-blocks up to an empty one
      ++at;
      for (int size = file.At(at); size != 0; size = file.At(at)) {
        if (size < 0) return {};
        at += 1 + static_cast<uint64_t>(size);
      }
      ++at;
    } else if (block == 0x2C) {  // image: position, then size
      uint8_t descriptor[8];
      if (!file.Copy(at, descriptor, sizeof descriptor)) return {};
      if (screen.width > 0 && screen.height > 0) return screen;
      return {ReadLittle16(descriptor + 4), ReadLittle16(descriptor + 6)};
    } else {
      return {};  // the trailer before any image, or a block that does not exist
    }
  }
}

DeclaredSize ReadWebpCanvas(const ReadFile& read, uint64_t length) {
  // The RIFF header, then the first chunk's name, size and data.
  uint8_t header[30];
  if (length < sizeof header || read(0, header, sizeof header) != sizeof header) return {};
  const uint8_t* data = header + 20;
  auto read24 = [](const uint8_t* p) { return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16; };
  if (std::memcmp(header + 12, "VP8X", 4) == 0) {
    return {int64_t{read24(data + 4)} + 1, int64_t{read24(data + 7)} + 1};
  }
  if (std::memcmp(header + 12, "VP8 ", 4) == 0) {  // frame tag, start code, sizes
    if (data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A) return {};
    return {ReadLittle16(data + 6) & 0x3FFF, ReadLittle16(data + 8) & 0x3FFF};
  }
  if (std::memcmp(header + 12, "VP8L", 4) == 0) {  // signature, then 14-bit sizes less one
    if (data[0] != 0x2F) return {};
    const uint32_t sizes = ReadLittle32(data + 1);
    return {int64_t{sizes & 0x3FFF} + 1, int64_t{sizes >> 14 & 0x3FFF} + 1};
  }
  return {};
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
