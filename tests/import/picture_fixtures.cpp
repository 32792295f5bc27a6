#include "tests/import/picture_fixtures.h"

#include <jpeglib.h>
#include <zlib.h>

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

namespace pixolo::test {

namespace {

void Put16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(Bytes& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void PutBig16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void PutBig32(Bytes& out, uint32_t value) {
  PutBig16(out, value >> 16);
  PutBig16(out, value & 0xFFFF);
}

void Append(Bytes& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

void Append(Bytes& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
}

void AppendCopies(Bytes& out, std::size_t count, uint8_t value) {
  for (std::size_t i = 0; i < count; ++i) out.push_back(value);
}

// GIF image data: LZW codes of 9 bits, every dot a literal, the table
// cleared before it would need 10-bit codes.
Bytes GifImageData(const std::vector<uint8_t>& indices) {
  constexpr uint32_t kClear = 256, kEnd = 257;
  Bytes packed;
  uint32_t bits = 0;
  int bitCount = 0;
  auto putCode = [&](uint32_t code) {
    bits |= code << bitCount;
    bitCount += 9;
    while (bitCount >= 8) {
      packed.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      bitCount -= 8;
    }
  };
  int sinceClear = 0;
  putCode(kClear);
  for (uint8_t index : indices) {
    if (sinceClear == 254) {
      putCode(kClear);
      sinceClear = 0;
    }
    putCode(index);
    ++sinceClear;
  }
  putCode(kEnd);
  if (bitCount > 0) packed.push_back(static_cast<uint8_t>(bits));

  Bytes out;
  out.push_back(8);  // the smallest code size
  for (std::size_t at = 0; at < packed.size(); at += 255) {
    const std::size_t size = std::min<std::size_t>(255, packed.size() - at);
    out.push_back(static_cast<uint8_t>(size));
    out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
               packed.begin() + static_cast<std::ptrdiff_t>(at + size));
  }
  out.push_back(0);
  return out;
}

// The colour table of a palette bitmap: the picture's distinct colours in
// order of appearance, at most `limit`; a dot takes the nearest entry.
std::vector<QRgb> BmpPalette(const QImage& image, int limit) {
  std::vector<QRgb> palette;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb colour = image.pixel(x, y) | 0xFF000000u;
      if (std::find(palette.begin(), palette.end(), colour) == palette.end() &&
          static_cast<int>(palette.size()) < limit) {
        palette.push_back(colour);
      }
    }
  }
  return palette;
}

uint8_t NearestEntry(const std::vector<QRgb>& palette, QRgb colour) {
  int best = 0, bestDistance = 1 << 30;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int dr = qRed(palette[i]) - qRed(colour), dg = qGreen(palette[i]) - qGreen(colour),
              db = qBlue(palette[i]) - qBlue(colour);
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
    }
  }
  return static_cast<uint8_t>(best);
}

// Run-length codes of one row of palette indices: runs of one index (for
// RLE4, of one pair of nibbles), then end of line.
void PutRunLengthRow(Bytes& out, const std::vector<uint8_t>& row, bool fourBit) {
  std::size_t x = 0;
  while (x < row.size()) {
    std::size_t run = 1;
    while (x + run < row.size() && row[x + run] == row[x] && run < 255) ++run;
    out.push_back(static_cast<uint8_t>(run));
    out.push_back(fourBit ? static_cast<uint8_t>(row[x] << 4 | row[x]) : row[x]);
    x += run;
  }
  out.push_back(0);
  out.push_back(0);
}

}  // namespace

Bytes EncodeWithQt(const QImage& image, const char* format, int quality, bool progressive,
                   int compression) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  writer.setProgressiveScanWrite(progressive);
  if (compression >= 0) writer.setCompression(compression);
  if (!writer.write(image)) return {};
  return Bytes(data.begin(), data.end());
}

QImage QuadrantPicture(int width, int height, const QRgb colours[4], QImage::Format format) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, colours[(y >= height / 2) * 2 + (x >= width / 2)]);
    }
  }
  if (format == QImage::Format_Indexed8) {
    // The four colours as the colour table, so that no dithering comes in.
    const QList<QRgb> table(colours, colours + 4);
    return image.convertToFormat(format, table, Qt::ThresholdDither);
  }
  return format == QImage::Format_ARGB32 ? image : image.convertToFormat(format);
}

Bytes MakeGif(int width, int height, const std::vector<QRgb>& palette,
              const std::vector<std::vector<uint8_t>>& frames, int transparentIndex) {
  Bytes out;
  Append(out, "GIF89a");
  Put16(out, static_cast<uint32_t>(width));
  Put16(out, static_cast<uint32_t>(height));
  out.push_back(0xF7);  // a global table of 256 entries
  out.push_back(0);     // background index
  out.push_back(0);     // pixel aspect
  for (int i = 0; i < 256; ++i) {
    const QRgb colour = i < static_cast<int>(palette.size()) ? palette[i] : 0;
    out.push_back(static_cast<uint8_t>(qRed(colour)));
    out.push_back(static_cast<uint8_t>(qGreen(colour)));
    out.push_back(static_cast<uint8_t>(qBlue(colour)));
  }
  for (const std::vector<uint8_t>& frame : frames) {
    // Graphic control: delay 10, the transparent index if any.
    Append(out, {0x21, 0xF9, 4, transparentIndex >= 0 ? 1 : 0, 10, 0, std::max(transparentIndex, 0), 0});
    out.push_back(0x2C);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(width));
    Put16(out, static_cast<uint32_t>(height));
    out.push_back(0);  // no local table, not interlaced
    const Bytes data = GifImageData(frame);
    out.insert(out.end(), data.begin(), data.end());
  }
  out.push_back(0x3B);
  return out;
}

void ToPaletteIndices(const QImage& image, std::vector<QRgb>& palette, std::vector<uint8_t>& indices) {
  palette.clear();
  indices.clear();
  std::map<QRgb, uint8_t> seen;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb colour = image.pixel(x, y);
      auto found = seen.find(colour);
      if (found == seen.end()) {
        if (palette.size() >= 256) throw std::runtime_error("more than 256 colours");
        found = seen.emplace(colour, static_cast<uint8_t>(palette.size())).first;
        palette.push_back(colour);
      }
      indices.push_back(found->second);
    }
  }
}

const char* BmpVariantName(BmpVariant variant) {
  switch (variant) {
    case BmpVariant::kBits1: return "1-bit";
    case BmpVariant::kBits4: return "4-bit";
    case BmpVariant::kBits8: return "8-bit";
    case BmpVariant::kRle4: return "RLE4";
    case BmpVariant::kRle8: return "RLE8";
    case BmpVariant::kBits16Rgb555: return "16-bit 555";
    case BmpVariant::kBits16Bitfields565: return "16-bit 565 bit fields";
    case BmpVariant::kBits24: return "24-bit";
    case BmpVariant::kBits24TopDown: return "24-bit top-down";
    case BmpVariant::kBits24CoreHeader: return "24-bit core header";
    case BmpVariant::kBits24V5Header: return "24-bit V5 header";
    case BmpVariant::kBits32: return "32-bit";
    case BmpVariant::kBits32V4Alpha: return "32-bit V4 with alpha";
    case BmpVariant::kBits32V5Alpha: return "32-bit V5 with alpha";
  }
  return "?";
}

Bytes MakeBmp(const QImage& source, BmpVariant variant) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const int width = image.width(), height = image.height();
  int bits = 24;
  uint32_t compression = 0;
  uint32_t infoSize = 40;
  bool topDown = false;
  std::vector<uint32_t> masks;  // red, green, blue[, alpha] after the header
  switch (variant) {
    case BmpVariant::kBits1: bits = 1; break;
    case BmpVariant::kBits4: bits = 4; break;
    case BmpVariant::kBits8: bits = 8; break;
    case BmpVariant::kRle4: bits = 4; compression = 2; break;
    case BmpVariant::kRle8: bits = 8; compression = 1; break;
    case BmpVariant::kBits16Rgb555: bits = 16; break;
    case BmpVariant::kBits16Bitfields565:
      bits = 16;
      compression = 3;
      masks = {0xF800, 0x07E0, 0x001F};
      break;
    case BmpVariant::kBits24: break;
    case BmpVariant::kBits24TopDown: topDown = true; break;
    case BmpVariant::kBits24CoreHeader: infoSize = 12; break;
    case BmpVariant::kBits24V5Header: infoSize = 124; break;
    case BmpVariant::kBits32: bits = 32; break;
    case BmpVariant::kBits32V4Alpha:
    case BmpVariant::kBits32V5Alpha:
      bits = 32;
      compression = 3;
      infoSize = variant == BmpVariant::kBits32V4Alpha ? 108 : 124;
      masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
      break;
  }
  std::vector<QRgb> palette;
  if (bits <= 8) palette = BmpPalette(image, 1 << bits);

  // Pixel data, stored rows in file order.
  Bytes pixels;
  const bool runLength = compression == 1 || compression == 2;
  for (int stored = 0; stored < height; ++stored) {
    const int y = topDown ? stored : height - 1 - stored;
    std::vector<uint8_t> indices;
    if (bits <= 8) {
      for (int x = 0; x < width; ++x) indices.push_back(NearestEntry(palette, image.pixel(x, y)));
    }
    if (runLength) {
      PutRunLengthRow(pixels, indices, compression == 2);
      continue;
    }
    Bytes row;
    if (bits <= 8) {
      uint32_t acc = 0;
      int filled = 0;
      for (int x = 0; x < width; ++x) {
        acc = acc << bits | indices[static_cast<std::size_t>(x)];
        filled += bits;
        if (filled == 8) {
          row.push_back(static_cast<uint8_t>(acc));
          acc = 0;
          filled = 0;
        }
      }
      if (filled > 0) row.push_back(static_cast<uint8_t>(acc << (8 - filled)));
    } else {
      for (int x = 0; x < width; ++x) {
        const QRgb c = image.pixel(x, y);
        const uint32_t r = qRed(c), g = qGreen(c), b = qBlue(c), a = qAlpha(c);
        if (bits == 16 && compression == 0) {
          Put16(row, (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
        } else if (bits == 16) {
          Put16(row, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
        } else {
          row.push_back(static_cast<uint8_t>(b));
          row.push_back(static_cast<uint8_t>(g));
          row.push_back(static_cast<uint8_t>(r));
          if (bits == 32) row.push_back(static_cast<uint8_t>(compression == 3 ? a : 0));
        }
      }
    }
    row.resize((row.size() + 3) & ~std::size_t{3});
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  if (runLength) {
    pixels.push_back(0);
    pixels.push_back(1);
  }

  Bytes info;
  Put32(info, infoSize);
  if (infoSize == 12) {
    Put16(info, static_cast<uint32_t>(width));
    Put16(info, static_cast<uint32_t>(height));
    Put16(info, 1);
    Put16(info, static_cast<uint32_t>(bits));
  } else {
    Put32(info, static_cast<uint32_t>(width));
    Put32(info, static_cast<uint32_t>(topDown ? -height : height));
    Put16(info, 1);
    Put16(info, static_cast<uint32_t>(bits));
    Put32(info, compression);
    Put32(info, static_cast<uint32_t>(pixels.size()));
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, static_cast<uint32_t>(palette.size()));
    Put32(info, 0);
    // The longer headers carry the masks themselves; a 40-byte one has
    // them after it.
    if (infoSize >= 108) {
      for (std::size_t i = 0; i < 4; ++i) Put32(info, i < masks.size() ? masks[i] : 0);
      Append(info, "BGRs");  // colour space: sRGB
      info.resize(infoSize, 0);
    } else {
      for (uint32_t mask : masks) Put32(info, mask);
    }
  }
  for (QRgb colour : palette) {
    info.push_back(static_cast<uint8_t>(qBlue(colour)));
    info.push_back(static_cast<uint8_t>(qGreen(colour)));
    info.push_back(static_cast<uint8_t>(qRed(colour)));
    if (infoSize != 12) info.push_back(0);
  }

  Bytes out;
  Append(out, "BM");
  Put32(out, static_cast<uint32_t>(14 + info.size() + pixels.size()));
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(14 + info.size()));
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

Bytes MakeCmykJpeg(int width, int height, const uint8_t inks[4][4]) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, JCS_CMYK);  // with the Adobe marker
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<std::size_t>(width) * 4);
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < width; ++x) {
      const uint8_t* ink = inks[(y >= height / 2) * 2 + (x >= width / 2)];
      // Adobe's files store 255 - ink.
      for (int c = 0; c < 4; ++c) row[static_cast<std::size_t>(4 * x + c)] = static_cast<uint8_t>(255 - ink[c]);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

Bytes WithExifOrientation(const Bytes& jpeg, int orientation) {
  // APP1 "Exif": a big-endian TIFF header and one directory entry,
  // Orientation (0x0112), SHORT, 1 value.
  Bytes out;
  Append(out, {0xFF, 0xD8});  // start of image
  Append(out, {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0,  //
               'M', 'M', 0, 42, 0, 0, 0, 8,                  //
               0, 1,                                         //
               0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0,  //
               0, 0, 0, 0});
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

namespace {

void PutPngChunk(Bytes& out, const char* type, const Bytes& data) {
  PutBig32(out, static_cast<uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  Append(out, type);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
  PutBig32(out, static_cast<uint32_t>(crc));
}

// Raw deflate of `rows` rows of `rowBytes` zero bytes, ended by a full
// flush: byte-aligned and without references to anything before it, so
// that copies of it follow each other in one stream.
Bytes DeflateZeroRows(int rows, std::size_t rowBytes) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  const Bytes row(rowBytes, 0);
  Bytes out;
  uint8_t chunk[1 << 16];
  for (int r = 0; r < rows; ++r) {
    stream.next_in = const_cast<Bytef*>(row.data());
    stream.avail_in = static_cast<uInt>(row.size());
    do {
      stream.next_out = chunk;
      stream.avail_out = sizeof chunk;
      deflate(&stream, r + 1 == rows ? Z_FULL_FLUSH : Z_NO_FLUSH);
      out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return out;
}

}  // namespace

Bytes MakeOneColourPng(int width, int height, PngPixel pixel) {
  const int channels = pixel.colourType == 2 ? 3 : pixel.colourType == 4 ? 2 : pixel.colourType == 6 ? 4 : 1;
  // Each row: filter byte 0 and the row's samples, all 0.
  const std::size_t rowBytes =
      (static_cast<std::size_t>(width) * channels * pixel.bitDepth + 7) / 8 + 1;
  int rowsPerCopy = height;
  for (int candidate = 1000; candidate > 1; --candidate) {
    if (height % candidate == 0 && candidate <= height) {
      rowsPerCopy = candidate;
      break;
    }
  }
  const Bytes copy = DeflateZeroRows(rowsPerCopy, rowBytes);
  Bytes data = {0x78, 0xDA};
  for (int r = 0; r < height; r += rowsPerCopy) data.insert(data.end(), copy.begin(), copy.end());
  data.push_back(0x03);  // a last, empty block with fixed codes
  data.push_back(0x00);
  // Adler-32 of zero bytes only: the first sum stays 1, the second grows by 1 a byte.
  const uint64_t total = rowBytes * static_cast<uint64_t>(height);
  PutBig32(data, static_cast<uint32_t>((total % 65521) << 16 | 1));

  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBig32(header, static_cast<uint32_t>(width));
  PutBig32(header, static_cast<uint32_t>(height));
  Append(header, {pixel.bitDepth, pixel.colourType, 0, 0, pixel.interlacedHeader ? 1 : 0});
  PutPngChunk(out, "IHDR", header);
  PutPngChunk(out, "IDAT", data);
  PutPngChunk(out, "IEND", {});
  return out;
}

Bytes MakeJpegHeaderOnly(int width, int height, bool progressive, int scans) {
  Bytes out;
  Append(out, {0xFF, 0xD8});
  Append(out, {0xFF, 0xDB, 0, 67, 0});  // quantisation table 0: all ones
  AppendCopies(out, 64, 1);
  Append(out, {0xFF, progressive ? 0xC2 : 0xC0, 0, 11, 8});
  PutBig16(out, static_cast<uint32_t>(height));
  PutBig16(out, static_cast<uint32_t>(width));
  Append(out, {1, 1, 0x11, 0});  // one component, no subsampling
  // Huffman tables with one code each: DC difference 0, AC end of block.
  for (int table : {0x00, 0x10}) {
    Append(out, {0xFF, 0xC4, 0, 20, table, 1});
    AppendCopies(out, 16, 0);  // 15 more code counts, then the one value
  }
  Append(out, {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, progressive ? 0 : 63, 0});
  Append(out, {0x00, 0x00});
  for (int scan = 1; progressive && scan < scans; ++scan) {
    Append(out, {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 1, 63, 0});  // AC 1..63, no data
  }
  Append(out, {0xFF, 0xD9});
  return out;
}

Bytes MakeOneColourRle8Bmp(int width, int height) {
  Bytes rows;
  for (int y = 0; y < height; ++y) {
    for (int left = width; left > 0; left -= 255) {
      rows.push_back(static_cast<uint8_t>(std::min(left, 255)));
      rows.push_back(0);
    }
    Append(rows, {0, 0});  // end of line
  }
  Append(rows, {0, 1});  // end of bitmap
  Bytes out;
  Append(out, "BM");
  Put32(out, static_cast<uint32_t>(54 + 4 + rows.size()));
  Put32(out, 0);
  Put32(out, 54 + 4);  // the pixels follow the one palette entry
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 1);  // RLE8
  Put32(out, static_cast<uint32_t>(rows.size()));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 1);  // colours used
  Put32(out, 0);
  Append(out, {128, 128, 128, 0});
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

Bytes MakeGifOnScreen(int screenWidth, int screenHeight, int width, int height) {
  Bytes out;
  Append(out, "GIF89a");
  Put16(out, static_cast<uint32_t>(screenWidth));
  Put16(out, static_cast<uint32_t>(screenHeight));
  Append(out, {0x80, 0, 0});  // a global table of 2 entries
  Append(out, {0, 0, 0, 255, 255, 255});
  out.push_back(0x2C);
  Put32(out, 0);  // at the top left
  Put16(out, static_cast<uint32_t>(width));
  Put16(out, static_cast<uint32_t>(height));
  out.push_back(0);
  const Bytes data = GifImageData(std::vector<uint8_t>(static_cast<std::size_t>(width) * height, 0));
  out.insert(out.end(), data.begin(), data.end());
  out.push_back(0x3B);
  return out;
}

Bytes WithWebpFrameSize(const Bytes& webp, int width, int height) {
  // RIFF header (12 bytes), "VP8 " chunk header (8), frame tag (3), start
  // code (3), then the 14-bit width and height, each with 2 scaling bits.
  Bytes out = webp;
  if (out.size() < 30 || std::memcmp(out.data() + 12, "VP8 ", 4) != 0) return {};
  out[26] = static_cast<uint8_t>(width);
  out[27] = static_cast<uint8_t>((width >> 8) & 0x3F);
  out[28] = static_cast<uint8_t>(height);
  out[29] = static_cast<uint8_t>((height >> 8) & 0x3F);
  return out;
}

Bytes InWebpCanvas(const Bytes& webp, int width, int height) {
  if (webp.size() < 20 || std::memcmp(webp.data() + 12, "VP8 ", 4) != 0) return {};
  auto put24 = [](Bytes& out, uint32_t value) {
    Append(out, {static_cast<int>(value & 0xFF), static_cast<int>(value >> 8 & 0xFF),
                 static_cast<int>(value >> 16 & 0xFF)});
  };
  const Bytes frame(webp.begin() + 12, webp.end());  // the "VP8 " chunk
  Bytes chunks;
  Append(chunks, "VP8X");
  Put32(chunks, 10);
  Append(chunks, {0x02, 0, 0, 0});  // an animation
  put24(chunks, static_cast<uint32_t>(width - 1));
  put24(chunks, static_cast<uint32_t>(height - 1));
  Append(chunks, "ANIM");
  Put32(chunks, 6);
  Append(chunks, {0, 0, 0, 0, 0, 0});  // black background, endless loop
  Append(chunks, "ANMF");
  Put32(chunks, static_cast<uint32_t>(16 + frame.size()));
  put24(chunks, 0);  // at the top left
  put24(chunks, 0);
  // The frame's size: that of the picture in `webp`.
  const uint32_t frameWidth = webp[26] | (webp[27] & 0x3Fu) << 8;
  const uint32_t frameHeight = webp[28] | (webp[29] & 0x3Fu) << 8;
  put24(chunks, frameWidth - 1);
  put24(chunks, frameHeight - 1);
  put24(chunks, 100);  // duration
  chunks.push_back(0);
  chunks.insert(chunks.end(), frame.begin(), frame.end());
  Bytes out;
  Append(out, "RIFF");
  Put32(out, static_cast<uint32_t>(4 + chunks.size()));
  Append(out, "WEBP");
  out.insert(out.end(), chunks.begin(), chunks.end());
  return out;
}

Bytes MakeTiffHeaderOnly(uint32_t width, uint32_t height) {
  Bytes out;
  Append(out, {'I', 'I', 42, 0});
  Put32(out, 8);  // the directory follows
  const uint32_t dataAt = 8 + 2 + 9 * 12 + 4;
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
  };
  const Entry entries[] = {
      {256, 4, width},  {257, 4, height}, {258, 3, 8},       {259, 3, 1},  // no compression
      {262, 3, 1},      {273, 4, dataAt}, {277, 3, 1},       {278, 4, height},
      {279, 4, 16},  // the strip's bytes
  };
  Put16(out, 9);
  for (const Entry& e : entries) {
    Put16(out, e.tag);
    Put16(out, e.type);
    Put32(out, 1);
    Put32(out, e.value);
  }
  Put32(out, 0);  // no next directory
  AppendCopies(out, 16, 0);
  return out;
}

QImage ImportedPicture(const Bytes& file) {
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return {};
  auto read32 = [&](std::size_t at) {
    return static_cast<int32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                static_cast<uint32_t>(file[at + 3]) << 24);
  };
  const int32_t width = read32(18), height = read32(22);
  if (read32(10) != 54 || read32(14) != 40 || read32(2) != static_cast<int32_t>(file.size()) ||
      (file[28] | file[29] << 8) != 24 || read32(30) != 0 || width <= 0 || height <= 0 ||
      width % 4 != 0 || file.size() != 54 + static_cast<std::size_t>(width) * height * 3) {
    return {};
  }
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = file.data() + 54 + static_cast<std::size_t>(height - 1 - y) * width * 3;
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
  }
  return picture;
}

}  // namespace pixolo::test
