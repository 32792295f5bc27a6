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
#include <cstring>
#include <limits>
#include <mutex>
#include <type_traits>
#include <vector>

#include "import/area_resampler.h"
#include "import/fitted_geometry.h"
#include "import/picture_format.h"
#include "import/png_check.h"

namespace pixolo {

namespace {

constexpr int kBitmapHeaderBytes = 54;
// Source rows turned to 16-bit colour at a time.
constexpr int kStripRows = 32;

ImportedBitmap Refusal(ImportError error, std::string detail = {}) {
  ImportedBitmap refusal;
  refusal.error = error;
  refusal.detail = std::move(detail);
  return refusal;
}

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

// How many bits a pixel of `format` has when it takes one of at most 256
// values (its colour table's entries, or grey levels); 0 otherwise.
int ValueBits(QImage::Format format) {
  switch (format) {
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
      return 8;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return 1;
    default:
      return 0;
  }
}

// The 16-bit colour composed over black of every value a pixel of `image`
// can take (ValueBits of its format), three channels each: each value
// turned to 16-bit colour as Qt turns a whole picture, so that a pixel
// looked up here is the pixel that turning the picture gives.
std::vector<uint16_t> ValueColours(const QImage& image, int bits) {
  const int values = 1 << bits;
  QImage all(values, 1, image.format());
  if (image.format() != QImage::Format_Grayscale8) all.setColorTable(image.colorTable());
  all.setColorSpace(image.colorSpace());
  uchar* line = all.scanLine(0);
  if (bits == 8) {
    for (int v = 0; v < values; ++v) line[v] = static_cast<uchar>(v);
  } else {
    line[0] = image.format() == QImage::Format_Mono ? 0x40 : 0x02;  // 0, then 1
  }
  const QImage wide = all.convertToFormat(QImage::Format_RGBA64);
  const auto* pixel = reinterpret_cast<const QRgba64*>(wide.constScanLine(0));
  std::vector<uint16_t> colours(static_cast<std::size_t>(values) * 3);
  for (int v = 0; v < values; ++v) {
    const uint32_t alpha = pixel[v].alpha();
    colours[3 * v] = OverBlack(pixel[v].red(), alpha);
    colours[3 * v + 1] = OverBlack(pixel[v].green(), alpha);
    colours[3 * v + 2] = OverBlack(pixel[v].blue(), alpha);
  }
  return colours;
}

// Feeds the shown part of `image` to the resampler: 16-bit colour in sRGB,
// composed over black. The 8-bit formats that decoders give most are read
// as they are, and pixels of at most 256 values through a table of their
// colours; the others are turned to 16-bit colour a strip of rows at a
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

  if (const int bits = ValueBits(format); !convert && bits > 0) {
    const std::vector<uint16_t> colours = ValueColours(image, bits);
    for (int y = static_cast<int>(shown.y); y < end; ++y) {
      const uchar* line = image.constScanLine(y);
      for (int i = 0; i < width; ++i) {
        const int at = x + i;
        const int value = bits == 8 ? line[at]
                          : format == QImage::Format_Mono ? line[at >> 3] >> (7 - (at & 7)) & 1
                                                          : line[at >> 3] >> (at & 7) & 1;
        std::copy_n(colours.begin() + 3 * value, 3, row.begin() + 3 * i);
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

// The part of a file read through a device, for the header readers of
// picture_format.h.
ReadFile ReadThrough(QIODevice& device) {
  return [&device](uint64_t offset, uint8_t* into, std::size_t length) -> std::size_t {
    if (!device.seek(static_cast<qint64>(offset))) return 0;
    const qint64 got = device.read(reinterpret_cast<char*>(into), static_cast<qint64>(length));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  };
}

// Bytes of a picture of `size` in `format`, its rows padded to 4 bytes as a
// QImage holds them.
int64_t ImageBytes(QSize size, QImage::Format format) {
  const int64_t depth = QImage::toPixelFormat(format).bitsPerPixel();
  return (int64_t{size.width()} * depth + 31) / 32 * 4 * size.height();
}

// What the scaling holds besides the picture for a shown part `width`
// pixels wide: a strip of rows copied in the decoder's format and turned to
// 16-bit colour, the row handed to the resampler, and the resampler's
// weights and sums.
int64_t ScalingBytes(int64_t width, QImage::Format format) {
  const int64_t stripBytes = ImageBytes(QSize(static_cast<int>(width), kStripRows), format) +
                             width * kStripRows * int64_t{sizeof(QRgba64)};
  return stripBytes + width * (3 * int64_t{sizeof(uint16_t)} + 2 * int64_t{sizeof(int32_t)}) +
         (int64_t{1} << 16);
}

// The format of the picture the reader will give; ARGB32, the largest of
// the 8-bit ones, when the reader does not tell before decoding. What the
// reader returns is taken as a number first: one that is no format at all
// is not used as one.
QImage::Format ReaderOutputFormat(QImageReader& reader) {
  const QImage::Format told = reader.imageFormat();
  std::underlying_type_t<QImage::Format> number = 0;
  std::memcpy(&number, &told, sizeof number);
  if (number <= QImage::Format_Invalid || number >= QImage::NImageFormats) return QImage::Format_ARGB32;
  return static_cast<QImage::Format>(number);
}

// How a picture is to be decoded, and what that takes.
struct DecodePlan {
  ImportError error = ImportError::kNone;
  QSize decoded;     // what the decoder gives
  QSize scaledSize;  // the size asked of the reader; not valid when it is not asked
  FittedSize fitted;
  int64_t memoryBytes = 0;  // besides the file's bytes
  int allocationMegabytes = 0;  // the reader's own limit, in its way of counting
};

DecodePlan Refused(ImportError error) {
  DecodePlan plan;
  plan.error = error;
  return plan;
}

// Judges the picture of `format` in the file of `length` bytes that
// `reader` reads, from its headers. Qt's readers tell the stored size and
// the decoder's output format for PNG, JPEG, TIFF and BMP; GIF and WebP
// readers go through the whole file for them, so their sizes are read here
// from the headers, and the decoders compose a canvas of 32-bit pixels.
DecodePlan PlanDecode(QImageReader& reader, PictureFormat format, uint64_t length, ResizeMode mode,
                      bool interlace) {
  QIODevice& file = *reader.device();
  QSize stored;
  QImage::Format output = QImage::Format_ARGB32;
  bool turned = false;
  // How many pictures of the decoder's output it holds at its peak, and what
  // else it holds.
  int64_t pictures = 1;
  int64_t held = 0;
  JpegLayout jpeg;
  if (format == PictureFormat::kGif || format == PictureFormat::kWebp) {
    const DeclaredSize canvas = format == PictureFormat::kGif ? ReadGifCanvas(ReadThrough(file), length)
                                                             : ReadWebpCanvas(ReadThrough(file), length);
    if (!file.seek(0)) return Refused(ImportError::kUnreadable);
    if (canvas.width > std::numeric_limits<int>::max() || canvas.height > std::numeric_limits<int>::max()) {
      return Refused(ImportError::kTooLarge);
    }
    stored = QSize(static_cast<int>(canvas.width), static_cast<int>(canvas.height));
    // A frame being composed beside the canvas; the WebP reader also keeps
    // its own copy of the file.
    pictures = 2;
    if (format == PictureFormat::kWebp) held = static_cast<int64_t>(length);
    if (!reader.canRead()) return Refused(ImportError::kUnreadable);
  } else {
    if (format == PictureFormat::kJpeg) {
      jpeg = ReadJpegHeader(ReadThrough(file), length);
      if (!file.seek(0) || !jpeg.scanFound) return Refused(ImportError::kUnreadable);
    }
    // Qt's PNG reader would write libpng's errors about the header on the
    // terminal.
    if (format == PictureFormat::kPng) {
      if (!PngReadsCleanly(ReadThrough(file), length, false) || !file.seek(0)) {
        return Refused(ImportError::kUnreadable);
      }
    }
    if (!reader.canRead()) return Refused(ImportError::kUnreadable);
    // The bitmap reader gives a picture stored top-down a negative height.
    stored = QSize(std::abs(reader.size().width()), std::abs(reader.size().height()));
    // A reader that could not read the header tells no format worth the
    // name (the JPEG reader's is then not even set).
    if (stored.isEmpty()) return Refused(ImportError::kUnreadable);
    output = ReaderOutputFormat(reader);
    turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    // The TIFF reader holds a strip of the file's rows, up to the picture's
    // size; libpng holds a few rows while the picture is checked and read.
    if (format == PictureFormat::kTiff) pictures = 2;
    if (format == PictureFormat::kPng) held = 3 * int64_t{sizeof(QRgba64)} * stored.width();
  }
  if (stored.isEmpty()) return Refused(ImportError::kUnreadable);
  if (int64_t{stored.width()} * stored.height() > kDecodePixelLimit) {
    return Refused(ImportError::kTooLarge);
  }

  DecodePlan plan;
  // The picture as it is shown: turned a quarter when its orientation says so.
  const QSize upright = turned ? stored.transposed() : stored;
  plan.fitted = FitToScreen(upright.width(), upright.height(), mode, interlace);
  plan.decoded = stored;
  if (format == PictureFormat::kJpeg) {
    held = static_cast<int64_t>(std::min<uint64_t>(jpeg.coefficientBytes, uint64_t{1} << 62));
    const int32_t n =
        JpegScaleEighths(ShownPart(upright.width(), upright.height(), mode), plan.fitted);
    if (n < 8) {
      // The reader gives exactly the size asked for, scaling the decoder's
      // output to it when the two differ; asking for the decoder's own size
      // at n / 8, rounded down, keeps that to at most one pixel. Both
      // pictures are held while it does.
      plan.decoded = QSize(std::max(1, stored.width() * n / 8), std::max(1, stored.height() * n / 8));
      plan.scaledSize = plan.decoded;
      pictures = 2;
    }
  }
  const PixelRect shown = ShownPart(plan.decoded.width(), plan.decoded.height(), mode);
  plan.memoryBytes = ImageBytes(plan.decoded, output) * pictures + held +
                     ScalingBytes(shown.width, output);
  if (static_cast<uint64_t>(plan.memoryBytes) + length > static_cast<uint64_t>(kImportMemoryLimit)) {
    return Refused(ImportError::kTooLarge);
  }
  // Qt's readers refuse a picture over their own limit, which they count at
  // 4 bytes a pixel whatever the format, of the size the decoder makes (a
  // scaling decoder's a pixel more each way).
  const int64_t qtBytes = (int64_t{plan.decoded.width()} + 1) * (plan.decoded.height() + 1) * 4;
  plan.allocationMegabytes = static_cast<int>((qtBytes >> 20) + 1);
  return plan;
}

// Whether Qt has a reader for `format` installed: its plugin (every format
// but PNG and BMP, which Qt reads itself) may be missing.
bool HasImageReader(PictureFormat format) {
  return QImageReader::supportedImageFormats().contains(ReaderFormat(format));
}

// A reader of the picture of `format` in `file`, as the import uses them.
void SetUpReader(QImageReader& reader, PictureFormat format) {
  reader.setFormat(ReaderFormat(format));
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(true);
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

DecodeCost MeasurePicture(QIODevice& file, ResizeMode mode, bool interlace) {
  PrepareImageReaders();
  uint8_t head[16] = {};
  const std::size_t got = ReadThrough(file)(0, head, sizeof head);
  const PictureFormat format = SniffPictureFormat(head, got);
  if (format == PictureFormat::kUnknown || !file.seek(0)) return {ImportError::kUnreadable, format, 0};
  if (!HasImageReader(format)) return {ImportError::kNoDecoder, format, 0};
  QImageReader reader(&file);
  SetUpReader(reader, format);
  const DecodePlan plan = PlanDecode(reader, format, static_cast<uint64_t>(file.size()), mode, interlace);
  return {plan.error, format, plan.memoryBytes};
}

ImportedBitmap DecodeAndFitPicture(const uint8_t* bytes, std::size_t length, ResizeMode mode,
                                   bool interlace, int64_t memoryBytes) {
  PrepareImageReaders();
  const PictureFormat format = SniffPictureFormat(bytes, length);
  if (format == PictureFormat::kUnknown ||
      length > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())) {
    return Refusal(ImportError::kUnreadable);
  }
  if (!HasImageReader(format)) return Refusal(ImportError::kNoDecoder, PictureFormatName(format));
  const JpegLayout jpeg = format == PictureFormat::kJpeg ? ReadJpegLayout(bytes, length) : JpegLayout{};
  if (format == PictureFormat::kJpeg ? !jpeg.complete : !IsPictureComplete(format, bytes, length)) {
    return Refusal(ImportError::kUnreadable);
  }

  const QByteArray data =
      QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
  QBuffer buffer;
  buffer.setData(data);
  if (!buffer.open(QIODevice::ReadOnly)) return Refusal(ImportError::kUnreadable);
  QImageReader reader(&buffer);
  SetUpReader(reader, format);
  const DecodePlan plan = PlanDecode(reader, format, length, mode, interlace);
  if (plan.error != ImportError::kNone) return Refusal(plan.error);
  const int64_t granted = memoryBytes >= 0 ? memoryBytes : kImportMemoryLimit - static_cast<int64_t>(length);
  if (plan.memoryBytes > granted) return Refusal(ImportError::kTooLarge);
  if (jpeg.scanBlocks > kJpegScanBlockLimit) return Refusal(ImportError::kTooLarge);
  if (format == PictureFormat::kPng && !PngReadsCleanly(ReadFromMemory(bytes, length), length, true)) {
    return Refusal(ImportError::kUnreadable);
  }

  reader.setAllocationLimit(plan.allocationMegabytes);
  if (plan.scaledSize.isValid()) reader.setScaledSize(plan.scaledSize);
  QImage image;
  if (!reader.read(&image) || image.isNull()) return Refusal(ImportError::kUnreadable);

  ImportedBitmap result;
  result.file = EmptyBitmapFile(plan.fitted);
  const PixelRect shown = ShownPart(image.width(), image.height(), mode);
  AreaResampler resampler(static_cast<int32_t>(shown.width), static_cast<int32_t>(shown.height),
                          plan.fitted.width, plan.fitted.lines, result.file.data() + kBitmapHeaderBytes);
  ResampleShownPart(image, shown, resampler);
  return result;
}

}  // namespace pixolo
