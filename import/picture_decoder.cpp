#include "import/picture_decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QColorTransform>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QRgba64>
#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <vector>

#include "import/area_resampler.h"
#include "import/fitted_geometry.h"
#include "import/picture_format.h"

namespace pixolo {

namespace {

constexpr int kBitmapHeaderBytes = 54;
constexpr int64_t kDecodeMemoryLimit = int64_t{kDecodeMemoryLimitMegabytes} << 20;
// Source rows turned to 16-bit colour at a time.
constexpr int kStripRows = 32;

ImportedBitmap Refusal(ImportError error) { return {error, {}}; }

const char* ReaderFormat(PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng: return "png";
    case PictureFormat::kJpeg: return "jpeg";
    case PictureFormat::kGif: return "gif";
    case PictureFormat::kWebp: return "webp";
    case PictureFormat::kTiff: return "tiff";
    case PictureFormat::kBmp: return "bmp";
    case PictureFormat::kUnknown: break;
  }
  return nullptr;
}

// How many times the decoded picture's size a decoder takes at its peak:
// these keep a second picture-sized buffer (a frame being composed, or the
// rows of an image strip) beside the picture.
int64_t DecoderMemoryFactor(PictureFormat format) {
  switch (format) {
    case PictureFormat::kGif:
    case PictureFormat::kWebp:
    case PictureFormat::kTiff:
      return 2;
    default:
      return 1;
  }
}

int64_t BytesPerPixel(QImage::Format format) {
  if (format == QImage::Format_Invalid) return 4;  // the reader tells only after decoding
  return std::max<int64_t>(1, QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

// The JPEG decoder can shrink by n / 8 while decoding, for n from 1 to 8.
// The smallest n that still gives at least one decoded pixel per output dot
// in the shown part, both ways.
int32_t JpegScaleEighths(const PixelRect& shown, const FittedSize& fitted) {
  for (int32_t n = 1; n < 8; ++n) {
    if (shown.width * n >= 8 * int64_t{fitted.width} &&
        shown.height * n >= 8 * int64_t{fitted.lines}) {
      return n;
    }
  }
  return 8;
}

void WriteLittle32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A 24-bit, uncompressed, bottom-up bitmap file of the fitted size; its
// pixels are left for the caller.
std::vector<uint8_t> EmptyBitmapFile(const FittedSize& size) {
  const uint32_t pixelBytes = static_cast<uint32_t>(size.width) * 3 * static_cast<uint32_t>(size.lines);
  std::vector<uint8_t> file(kBitmapHeaderBytes + pixelBytes);
  uint8_t* header = file.data();
  header[0] = 'B';
  header[1] = 'M';
  WriteLittle32(header + 2, static_cast<uint32_t>(file.size()));
  WriteLittle32(header + 10, kBitmapHeaderBytes);            // data offset
  WriteLittle32(header + 14, 40);                            // information header size
  WriteLittle32(header + 18, static_cast<uint32_t>(size.width));
  WriteLittle32(header + 22, static_cast<uint32_t>(size.lines));  // positive: bottom-up
  header[26] = 1;                                            // planes
  header[28] = 24;                                           // bits per pixel
  WriteLittle32(header + 34, pixelBytes);                    // image size; compression stays 0
  WriteLittle32(header + 38, 2835);                          // 72 dots per inch
  WriteLittle32(header + 42, 2835);
  return file;
}

// libtiff, which the TIFF reader uses, writes what is wrong with a damaged
// file on standard error unless told otherwise; the import's outcome is its
// message. Once the readers are loaded (with libtiff), libtiff's handlers
// are taken away.
void SilenceTiffLibrary() {
  using Handler = void (*)(const char*, const char*, va_list);
  using SetHandler = Handler (*)(Handler);
  for (const char* name : {"libtiff.so.6", "libtiff.so.5"}) {
    void* library = ::dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) continue;
    for (const char* setter : {"TIFFSetErrorHandler", "TIFFSetWarningHandler"}) {
      if (void* set = ::dlsym(library, setter)) reinterpret_cast<SetHandler>(set)(nullptr);
    }
    ::dlclose(library);
  }
}

// One 16-bit channel composed over black: the share `alpha` of it is kept.
uint16_t OverBlack(uint32_t channel, uint32_t alpha) {
  return static_cast<uint16_t>((channel * alpha + 32767) / 65535);
}

// Feeds the shown part of `image` to the resampler: 16-bit colour in sRGB,
// composed over black. The 8-bit formats that decoders give most are read
// as they are; the others are turned to 16-bit colour a strip of rows at a
// time, and a colour profile is applied there.
void ResampleShownPart(const QImage& image, const PixelRect& shown, AreaResampler& resampler) {
  const QColorSpace& space = image.colorSpace();
  const bool convert = space.isValid() && space != QColorSpace(QColorSpace::SRgb);
  const int x = static_cast<int>(shown.x), width = static_cast<int>(shown.width);
  const int end = static_cast<int>(shown.y + shown.height);
  std::vector<uint16_t> row(static_cast<std::size_t>(width) * 3);

  const QImage::Format format = image.format();
  if (!convert && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32)) {
    for (int y = static_cast<int>(shown.y); y < end; ++y) {
      const auto* pixel = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + x;
      for (int i = 0; i < width; ++i) {
        const uint32_t alpha = format == QImage::Format_RGB32 ? 65535 : qAlpha(pixel[i]) * 257u;
        row[3 * i] = OverBlack(qRed(pixel[i]) * 257u, alpha);
        row[3 * i + 1] = OverBlack(qGreen(pixel[i]) * 257u, alpha);
        row[3 * i + 2] = OverBlack(qBlue(pixel[i]) * 257u, alpha);
      }
      resampler.AddRow(row.data());
    }
    return;
  }

  QColorTransform toSrgb;
  if (convert) toSrgb = space.transformationToColorSpace(QColorSpace::SRgb);
  for (int top = static_cast<int>(shown.y); top < end; top += kStripRows) {
    const int rows = std::min(kStripRows, end - top);
    QImage strip = image.copy(x, top, width, rows).convertToFormat(QImage::Format_RGBA64);
    if (convert) strip.applyColorTransform(toSrgb);
    for (int r = 0; r < rows; ++r) {
      const auto* pixel = reinterpret_cast<const QRgba64*>(strip.constScanLine(r));
      for (int i = 0; i < width; ++i) {
        const uint32_t alpha = pixel[i].alpha();
        row[3 * i] = OverBlack(pixel[i].red(), alpha);
        row[3 * i + 1] = OverBlack(pixel[i].green(), alpha);
        row[3 * i + 2] = OverBlack(pixel[i].blue(), alpha);
      }
      resampler.AddRow(row.data());
    }
  }
}

}  // namespace

void PrepareImageReaders() {
  // Qt's list of readers and the readers in it are the process's, so this
  // is done once for the process.
  static std::once_flag once;
  std::call_once(once, [] {
    // Asking which formats can be read loads every image-format plugin and
    // makes its reader object, here.
    QImageReader::supportedImageFormats();
    SilenceTiffLibrary();
  });
}

ImportedBitmap DecodeAndFitPicture(const uint8_t* bytes, std::size_t length, ResizeMode mode,
                                   int32_t interlace) {
  const PictureFormat format = SniffPictureFormat(bytes, length);
  if (format == PictureFormat::kUnknown || !IsPictureComplete(format, bytes, length) ||
      length > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())) {
    return Refusal(ImportError::kUnreadable);
  }

  PrepareImageReaders();
  const QByteArray data =
      QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
  QBuffer buffer;
  buffer.setData(data);
  if (!buffer.open(QIODevice::ReadOnly)) return Refusal(ImportError::kUnreadable);
  QImageReader reader(&buffer, ReaderFormat(format));
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(true);
  reader.setAllocationLimit(kDecodeMemoryLimitMegabytes);

  // The bitmap reader gives a picture stored top-down a negative height.
  const QSize stored(std::abs(reader.size().width()), std::abs(reader.size().height()));
  if (!reader.canRead() || stored.isEmpty()) return Refusal(ImportError::kUnreadable);
  if (int64_t{stored.width()} * stored.height() > kDecodePixelLimit) {
    return Refusal(ImportError::kTooLarge);
  }
  // The picture as it is shown: turned a quarter when its orientation says so.
  const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
  const QSize upright = turned ? stored.transposed() : stored;
  const FittedSize fitted = FitToScreen(upright.width(), upright.height(), mode, interlace);

  QSize decoded = stored;
  int64_t heldBytes = 0;  // besides the decoded picture
  if (format == PictureFormat::kJpeg) {
    const JpegLayout layout = ReadJpegLayout(bytes, length);
    heldBytes = static_cast<int64_t>(std::min<uint64_t>(layout.coefficientBytes, uint64_t{1} << 62));
    const int32_t n =
        JpegScaleEighths(ShownPart(upright.width(), upright.height(), mode), fitted);
    if (n < 8) {
      // The reader gives exactly the size asked for, scaling the decoder's
      // output to it when the two differ; asking for the decoder's own size
      // at n / 8, rounded down, keeps that to at most one pixel.
      decoded = QSize(std::max(1, stored.width() * n / 8), std::max(1, stored.height() * n / 8));
      reader.setScaledSize(decoded);
    }
  }
  const int64_t decodedBytes = int64_t{decoded.width()} * decoded.height() *
                               BytesPerPixel(reader.imageFormat()) * DecoderMemoryFactor(format);
  if (decodedBytes + heldBytes > kDecodeMemoryLimit) return Refusal(ImportError::kTooLarge);

  QImage image;
  if (!reader.read(&image) || image.isNull()) return Refusal(ImportError::kUnreadable);

  ImportedBitmap result;
  result.file = EmptyBitmapFile(fitted);
  const PixelRect shown = ShownPart(image.width(), image.height(), mode);
  AreaResampler resampler(static_cast<int32_t>(shown.width), static_cast<int32_t>(shown.height),
                          fitted.width, fitted.lines, result.file.data() + kBitmapHeaderBytes);
  ResampleShownPart(image, shown, resampler);
  return result;
}

}  // namespace pixolo
