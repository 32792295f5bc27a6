#include "import/png_check.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "import/decoded_rows.h"

namespace pixolo {

namespace {

struct Source {
  const ReadFile& read;
  uint64_t length;
  uint64_t at = 0;
};

void ReadData(png_structp png, png_bytep into, png_size_t size) {
  auto& source = *static_cast<Source*>(png_get_io_ptr(png));
  if (size > source.length - source.at || source.read(source.at, into, size) != size) {
    png_error(png, "the file ends");
  }
  source.at += size;
}

// Errors end the reading, quietly; warnings are no failure.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Ignore(png_structp, png_const_charp) {}

// libpng's reading structures, destroyed with their owner.
class PngRead {
 public:
  PngRead() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
    if (png_ == nullptr) return;
    info_ = png_create_info_struct(png_);
    endInfo_ = png_create_info_struct(png_);
  }
  ~PngRead() { png_destroy_read_struct(&png_, &info_, &endInfo_); }
  PngRead(const PngRead&) = delete;
  PngRead& operator=(const PngRead&) = delete;

  bool ok() const { return png_ != nullptr && info_ != nullptr && endInfo_ != nullptr; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }
  png_infop endInfo() const { return endInfo_; }

  // Reads from `source`, as Qt's reader reads.
  void ReadFrom(Source& source) {
    png_set_read_fn(png_, &source, ReadData);
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_MAXIMUM_INFLATE_WINDOW)
    // As Qt's reader does: data whose compression header asks for too small
    // a window is read all the same.
    png_set_option(png_, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
#endif
  }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  png_infop endInfo_ = nullptr;
};

uint32_t ReadBig32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void AppendBig32(QByteArray& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>(value >> shift & 0xFF));
}

void AppendChunk(QByteArray& out, const char* type, const QByteArray& data) {
  AppendBig32(out, static_cast<uint32_t>(data.size()));
  const qsizetype start = out.size();
  out.append(type, 4);
  out.append(data);
  const auto* typed = reinterpret_cast<const Bytef*>(out.constData() + start);
  AppendBig32(out, static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), typed, static_cast<uInt>(data.size() + 4))));
}

// The samples a pixel has for each PNG colour type.
int Samples(uint8_t colourType) {
  switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

// The most bytes of colour chunks copied into the one-pixel picture: a
// profile larger than this is not one Qt would take either.
constexpr uint32_t kColourChunkLimit = 16u << 20;

}  // namespace

bool PngReadsCleanly(const ReadFile& read, uint64_t length, bool wholePicture) {
  Source source{read, length};
  auto reading = std::make_unique<PngRead>();
  // The row lives on the heap, so that an error's jump back leaves nothing
  // of this frame changed.
  const auto row = std::make_unique<std::vector<png_byte>>();
  if (!reading->ok()) return false;
  png_structp png = reading->png();
  png_infop info = reading->info();
  if (setjmp(png_jmpbuf(png))) return false;
  reading->ReadFrom(source);
  png_read_info(png, info);
  if (wholePicture) {
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    row->resize(png_get_rowbytes(png, info));
    const png_uint_32 height = png_get_image_height(png, info);
    for (int pass = 0; pass < passes; ++pass) {
      for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row->data(), nullptr);
    }
    png_read_end(png, reading->endInfo());
  }
  return true;
}

bool IsInterlacedPng(const ReadFile& read, uint64_t length) {
  // The signature, the header chunk's length and type, then width, height,
  // depth, colour type, compression, filter and interlace method.
  uint8_t header[29];
  return length >= sizeof header && read(0, header, sizeof header) == sizeof header && header[28] != 0;
}

bool ReadPngColours(const ReadFile& read, uint64_t length, PngColours& colours) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  uint8_t colourType = 0, depth = 8;
  // The chunks up to the picture data: the header made one pixel, the
  // others that bear on its colours copied as they are.
  for (uint64_t at = 8;;) {
    uint8_t head[8];
    if (length - at < 12 || read(at, head, sizeof head) != sizeof head) return false;
    const uint32_t size = ReadBig32(head);
    if (size > length - at - 12) return false;
    const char* type = reinterpret_cast<const char*>(head + 4);
    if (std::memcmp(type, "IDAT", 4) == 0) break;
    if (std::memcmp(type, "IHDR", 4) == 0) {
      uint8_t fields[13];
      if (size != sizeof fields || read(at + 8, fields, sizeof fields) != sizeof fields) return false;
      depth = fields[8];
      colourType = fields[9];
      const uint8_t onePixel[8] = {0, 0, 0, 1, 0, 0, 0, 1};
      std::memcpy(fields, onePixel, sizeof onePixel);
      fields[12] = 0;  // not interlaced
      const QByteArray one(reinterpret_cast<const char*>(fields), sizeof fields);
      AppendChunk(png, "IHDR", one);
    } else if (std::memcmp(type, "PLTE", 4) == 0 || std::memcmp(type, "tRNS", 4) == 0 ||
               std::memcmp(type, "iCCP", 4) == 0 || std::memcmp(type, "sRGB", 4) == 0 ||
               std::memcmp(type, "gAMA", 4) == 0 || std::memcmp(type, "cHRM", 4) == 0) {
      if (size > kColourChunkLimit - static_cast<uint32_t>(std::min<qsizetype>(png.size(), kColourChunkLimit))) {
        return false;
      }
      const qsizetype start = png.size();
      png.resize(start + 12 + static_cast<qsizetype>(size));
      auto* chunk = reinterpret_cast<uint8_t*>(png.data() + start);
      if (read(at, chunk, 12 + std::size_t{size}) != 12 + std::size_t{size}) return false;
      // A damaged chunk refuses the file (StreamPngRows finds it too).
      if (crc32(crc32(0, nullptr, 0), chunk + 4, size + 4) != ReadBig32(chunk + 8 + size)) return false;
    }
    at += 12 + uint64_t{size};
  }
  // One row of one pixel, all zero, after its filter byte.
  const uLong raw = 1 + static_cast<uLong>((Samples(colourType) * depth + 7) / 8);
  const std::vector<Bytef> row(raw, 0);
  uLongf packedSize = compressBound(raw);
  std::vector<Bytef> packed(packedSize);
  if (compress(packed.data(), &packedSize, row.data(), raw) != Z_OK) return false;
  AppendChunk(png, "IDAT", QByteArray(reinterpret_cast<const char*>(packed.data()), static_cast<qsizetype>(packedSize)));
  AppendChunk(png, "IEND", {});

  // The chunks were read without an error by libpng before this.
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::ReadOnly)) return false;
  QImageReader reader(&buffer, "png");
  reader.setAutoDetectImageFormat(false);
  QImage pixel;
  if (!reader.read(&pixel)) return false;
  colours.space = pixel.colorSpace();
  return true;
}

namespace {

// `width` pixels of `channels` samples (3: red, green, blue; 4: and alpha)
// made 16-bit RGBA, each sample times `scale`.
template <typename Sample>
void WidenRow(const Sample* pixel, int channels, uint32_t scale, int64_t width, uint16_t* out) {
  if (channels == 4) {
    for (int64_t i = 0; i < width * 4; ++i) out[i] = static_cast<uint16_t>(pixel[i] * scale);
    return;
  }
  for (int64_t i = 0; i < width; ++i) {
    out[4 * i] = static_cast<uint16_t>(pixel[3 * i] * scale);
    out[4 * i + 1] = static_cast<uint16_t>(pixel[3 * i + 1] * scale);
    out[4 * i + 2] = static_cast<uint16_t>(pixel[3 * i + 2] * scale);
    out[4 * i + 3] = 65535;
  }
}

// What a streamed decode holds, on the heap so that libpng's jump back on
// an error leaves nothing of the decoding function's frame changed.
struct PngStream {
  std::vector<png_byte> row;
  std::optional<RgbaRowFeeder> feeder;
};

}  // namespace

bool StreamPngRows(const ReadFile& read, uint64_t length, const PixelRect& shown,
                   const QColorSpace& space, AreaResampler& resampler) {
  Source source{read, length};
  auto reading = std::make_unique<PngRead>();
  const auto stream = std::make_unique<PngStream>();
  if (!reading->ok()) return false;
  png_structp png = reading->png();
  png_infop info = reading->info();
  if (setjmp(png_jmpbuf(png))) return false;
  reading->ReadFrom(source);
  // A damaged ancillary chunk refuses the file, as a damaged picture does.
  png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_IGNORE_ADLER32)
  // The compressed data's own checksum is not worked out: every byte of it
  // is under the checksum of its chunk, which is, and it costs a tenth of
  // the decoding's time.
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  png_read_info(png, info);
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) return false;
  // Every pixel as red, green, blue and (where the file has any
  // transparency) alpha, of 8 or 16 bits: palettes, grey and low depths
  // expanded. 8-bit values v are made v * 257 below, as Qt widens them.
  png_set_expand(png);
  png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
  png_set_swap(png);
#endif
  png_read_update_info(png, info);
  const int channels = png_get_channels(png, info);
  const int depth = png_get_bit_depth(png, info);
  if ((depth != 8 && depth != 16) || (channels != 3 && channels != 4)) return false;
  const png_uint_32 height = png_get_image_height(png, info);
  stream->row.resize(png_get_rowbytes(png, info));
  stream->feeder.emplace(static_cast<int32_t>(shown.width), space, resampler);
  const int64_t end = shown.y + shown.height;
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(png, stream->row.data(), nullptr);
    if (y < shown.y || y >= end) continue;
    if (uint16_t* rgb = channels == 3 ? stream->feeder->OpaqueRow() : nullptr) {
      if (depth == 16) {
        std::memcpy(rgb, reinterpret_cast<const uint16_t*>(stream->row.data()) + shown.x * 3,
                    static_cast<std::size_t>(shown.width) * 3 * sizeof(uint16_t));
      } else {
        const png_byte* pixel = stream->row.data() + shown.x * 3;
        for (int64_t i = 0; i < shown.width * 3; ++i) rgb[i] = static_cast<uint16_t>(pixel[i] * 257);
      }
      stream->feeder->OpaqueRowDone();
      continue;
    }
    uint16_t* out = stream->feeder->NextRow();
    if (depth == 16) {
      WidenRow(reinterpret_cast<const uint16_t*>(stream->row.data()) + shown.x * channels, channels, 1,
               shown.width, out);
    } else {
      WidenRow(stream->row.data() + shown.x * channels, channels, 257, shown.width, out);
    }
    stream->feeder->RowDone();
  }
  stream->feeder->Finish();
  png_read_end(png, reading->endInfo());
  return true;
}

int64_t PngStreamBytes(int64_t width, int64_t shownWidth) {
  // libpng's row and the row before it at 8 bytes a pixel, the row handed
  // over, a strip being turned to sRGB, the resampler's weights and sums
  // and the inflater's window and tables.
  return 2 * width * 8 + shownWidth * (8 + 6 + 8 + kStripRows * 8) + (int64_t{1} << 18);
}

}  // namespace pixolo
