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
#include "import/decoded_rows.h"
#include "import/fitted_geometry.h"
#include "import/library_decoders.h"
#include "import/picture_format.h"
#include "import/png_check.h"

namespace pixolo {

namespace {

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
  const bool convert = NeedsColourTransform(space);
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

  RgbaRowFeeder feeder(width, space, resampler);
  for (int top = static_cast<int>(shown.y); top < end; top += kStripRows) {
    const int rows = std::min(kStripRows, end - top);
    const QImage strip = image.copy(x, top, width, rows).convertToFormat(QImage::Format_RGBA64);
    for (int r = 0; r < rows; ++r) {
      std::memcpy(feeder.NextRow(), strip.constScanLine(r), static_cast<std::size_t>(width) * 4 * sizeof(uint16_t));
      feeder.RowDone();
    }
  }
  feeder.Finish();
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

// A file read through a ReadFile, for Qt's readers: only the parts a
// reader asks for are read.
class ReadFileDevice : public QIODevice {
 public:
  ReadFileDevice(const ReadFile& read, uint64_t length)
      : read_(read), length_(static_cast<qint64>(std::min<uint64_t>(length, std::numeric_limits<qint64>::max()))) {}
  bool isSequential() const override { return false; }
  qint64 size() const override { return length_; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 count = std::min(maxSize, length_ - pos());
    if (count <= 0) return 0;
    return static_cast<qint64>(read_(static_cast<uint64_t>(pos()), reinterpret_cast<uint8_t*>(data),
                                     static_cast<std::size_t>(count)));
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  const ReadFile& read_;
  const qint64 length_;
};

// Who decodes a picture.
enum class Decoder {
  kQtReader,  // Qt's reader, into a whole picture
  kPngRows,   // libpng, a row at a time into the resampler
  kWebpScaled,  // libwebp, scaled while decoded to SmallestDecodedSize
  kTiffRows,    // libtiff, a row at a time into the resampler
};

// How a picture is to be decoded, and what that takes.
struct DecodePlan {
  ImportError error = ImportError::kNone;
  Decoder decoder = Decoder::kQtReader;
  QSize decoded;     // what the decoder gives
  QSize scaledSize;  // the size asked of the reader; not valid when it is not asked
  FittedSize fitted;
  int64_t memoryBytes = 0;  // besides the file's bytes
};

DecodePlan Refused(ImportError error) {
  DecodePlan plan;
  plan.error = error;
  return plan;
}

// Judges the picture of `format` in the file of `length` bytes that
// `reader` reads through `read`, from its headers. Qt's readers tell the
// stored size and the decoder's output format for PNG, JPEG, TIFF and BMP;
// GIF and WebP readers go through the whole file for them, so their sizes
// are read here from the headers, and the decoders compose a canvas of
// 32-bit pixels. A JPEG's markers already walked are taken from `jpegRead`.
DecodePlan PlanDecode(QImageReader& reader, const ReadFile& read, PictureFormat format, uint64_t length,
                      ResizeMode mode, bool interlace, const JpegLayout* jpegRead = nullptr) {
  QSize stored;
  QImage::Format output = QImage::Format_ARGB32;
  bool turned = false;
  // How many pictures of the decoder's output it holds at its peak, and what
  // else it holds.
  int64_t pictures = 1;
  int64_t held = 0;
  Decoder decoder = Decoder::kQtReader;
  JpegLayout jpeg;
  if (format == PictureFormat::kGif || format == PictureFormat::kWebp) {
    const DeclaredSize canvas = format == PictureFormat::kGif ? ReadGifCanvas(read, length)
                                                             : ReadWebpCanvas(read, length);
    if (canvas.width > std::numeric_limits<int>::max() || canvas.height > std::numeric_limits<int>::max()) {
      return Refused(ImportError::kTooLarge);
    }
    stored = QSize(static_cast<int>(canvas.width), static_cast<int>(canvas.height));
    // A frame being composed beside the canvas; the WebP reader also keeps
    // its own copy of the file. A still WebP is decoded by libwebp.
    pictures = 2;
    if (format == PictureFormat::kWebp) {
      held = static_cast<int64_t>(length);
      if (IsStillWebp(read, length)) decoder = Decoder::kWebpScaled;
    }
    if (!reader.canRead()) return Refused(ImportError::kUnreadable);
  } else {
    if (format == PictureFormat::kJpeg) {
      jpeg = jpegRead != nullptr ? *jpegRead : ReadJpegHeader(read, length);
      if (!jpeg.scanFound) return Refused(ImportError::kUnreadable);
    }
    // Qt's PNG reader would write libpng's errors about the header on the
    // terminal.
    if (format == PictureFormat::kPng) {
      if (!PngReadsCleanly(read, length, false)) return Refused(ImportError::kUnreadable);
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
    // size; libtiff, decoding the plain ones itself, a row and what it
    // reads ahead.
    TiffStrips strips;
    if (format == PictureFormat::kTiff) {
      pictures = 2;
      strips = ReadTiffStrips(read, length);
      if (strips.streamed && !turned) {
        decoder = Decoder::kTiffRows;
        held = strips.rowBytes;
      }
    }
    // A PNG is decoded a row at a time, but for an interlaced one, whose
    // rows come in seven passes: Qt's reader decodes that whole, and libpng
    // holds a few rows while the picture is checked first.
    if (format == PictureFormat::kPng) {
      if (!turned && !IsInterlacedPng(read, length)) {
        decoder = Decoder::kPngRows;
      } else {
        held = 3 * int64_t{sizeof(QRgba64)} * stored.width();
      }
    }
  }
  if (stored.isEmpty()) return Refused(ImportError::kUnreadable);
  if (int64_t{stored.width()} * stored.height() > kDecodePixelLimit) {
    return Refused(ImportError::kTooLarge);
  }

  DecodePlan plan;
  plan.decoder = decoder;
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
  if (decoder == Decoder::kWebpScaled) plan.decoded = SmallestDecodedSize(stored, mode, plan.fitted);
  const PixelRect shown = ShownPart(plan.decoded.width(), plan.decoded.height(), mode);
  if (decoder == Decoder::kPngRows) {
    plan.memoryBytes = PngStreamBytes(stored.width(), shown.width);
  } else if (decoder == Decoder::kWebpScaled) {
    plan.memoryBytes = held + WebpDecodeBytes(stored, plan.decoded);
  } else if (decoder == Decoder::kTiffRows) {
    plan.memoryBytes = TiffRowDecodeBytes(held, shown.width);
  } else {
    plan.memoryBytes = ImageBytes(plan.decoded, output) * pictures + held + ScalingBytes(shown.width, output);
  }
  if (static_cast<uint64_t>(plan.memoryBytes) + length > static_cast<uint64_t>(kImportMemoryLimit)) {
    return Refused(ImportError::kTooLarge);
  }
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

// The format of the file, from its first bytes.
PictureFormat SniffFile(const ReadFile& read) {
  uint8_t head[16] = {};
  const std::size_t got = read(0, head, sizeof head);
  return SniffPictureFormat(head, got);
}

// Decodes the picture of `plan` with the format's own library, which hands
// the rows of the shown part to the resampler as it decodes them.
ImportedBitmap DecodeWithLibrary(const ReadFile& read, uint64_t length, const DecodePlan& plan,
                                 ResizeMode mode) {
  ImportedBitmap result;
  result.file = EmptyBitmapFile(plan.fitted);
  const PixelRect shown = ShownPart(plan.decoded.width(), plan.decoded.height(), mode);
  AreaResampler resampler(static_cast<int32_t>(shown.width), static_cast<int32_t>(shown.height),
                          plan.fitted.width, plan.fitted.lines, result.file.data() + kBitmapHeaderBytes);
  bool decoded = false;
  switch (plan.decoder) {
    case Decoder::kPngRows: {
      PngColours colours;
      decoded = ReadPngColours(read, length, colours) &&
                StreamPngRows(read, length, shown, colours.space, resampler);
      break;
    }
    case Decoder::kWebpScaled:
      decoded = DecodeWebp(read, length, plan.decoded, shown, resampler);
      break;
    case Decoder::kTiffRows:
      decoded = DecodeTiffRows(read, length, shown, resampler);
      break;
    case Decoder::kQtReader:
      break;
  }
  if (!decoded) return Refusal(ImportError::kUnreadable);
  return result;
}

// Decodes the picture with Qt's reader, whole, and fits it.
ImportedBitmap DecodeWithQt(QImageReader& reader, const DecodePlan& plan, ResizeMode mode) {
  if (plan.scaledSize.isValid()) reader.setScaledSize(plan.scaledSize);
  QImage image;
  if (!reader.read(&image) || image.isNull()) return Refusal(ImportError::kUnreadable);
  return FitDecodedPicture(image, plan.fitted, mode);
}

}  // namespace

ImportedBitmap FitDecodedPicture(const QImage& image, const FittedSize& fitted, ResizeMode mode) {
  ImportedBitmap result;
  result.file = EmptyBitmapFile(fitted);
  const PixelRect shown = ShownPart(image.width(), image.height(), mode);
  AreaResampler resampler(static_cast<int32_t>(shown.width), static_cast<int32_t>(shown.height),
                          fitted.width, fitted.lines, result.file.data() + kBitmapHeaderBytes);
  ResampleShownPart(image, shown, resampler);
  return result;
}

void PrepareImageReaders() {
  // Qt's list of readers and the readers in it are the process's, so this
  // is done once for the process.
  static std::once_flag once;
  std::call_once(once, [] {
    // Asking which formats can be read loads every image-format plugin and
    // makes its reader object, here.
    QImageReader::supportedImageFormats();
    SilenceTiffLibrary();
    // Qt's readers refuse a picture larger than their limit, which is one
    // for the whole process, so that it cannot be set for each picture
    // while others are read on other threads. What a picture may take is
    // judged before it is read (PlanDecode); the limit is set once, above
    // what Qt counts for any picture that passes (at least 4 bytes a pixel
    // whatever the format, 8 for the 16-bit ones).
    QImageReader::setAllocationLimit(kReaderAllocationLimitMegabytes);
  });
}

DecodeCost MeasurePicture(const ReadFile& read, uint64_t length, ResizeMode mode, bool interlace) {
  PrepareImageReaders();
  const PictureFormat format = SniffFile(read);
  if (format == PictureFormat::kUnknown) return {ImportError::kUnreadable, format, 0};
  if (!HasImageReader(format)) return {ImportError::kNoDecoder, format, 0};
  ReadFileDevice device(read, length);
  // Unbuffered: a reader's reads go to the file as they are asked for.
  if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {ImportError::kUnreadable, format, 0};
  QImageReader reader(&device);
  SetUpReader(reader, format);
  const DecodePlan plan = PlanDecode(reader, read, format, length, mode, interlace);
  return {plan.error, format, plan.memoryBytes};
}

DecodeCost MeasurePicture(QIODevice& file, ResizeMode mode, bool interlace) {
  return MeasurePicture(ReadThrough(file), static_cast<uint64_t>(file.size()), mode, interlace);
}

ImportedBitmap DecodeAndFitPicture(const ReadFile& read, uint64_t length, ResizeMode mode, bool interlace,
                                   int64_t memoryBytes) {
  PrepareImageReaders();
  const PictureFormat format = SniffFile(read);
  if (format == PictureFormat::kUnknown || length > static_cast<uint64_t>(std::numeric_limits<qsizetype>::max())) {
    return Refusal(ImportError::kUnreadable);
  }
  if (!HasImageReader(format)) return Refusal(ImportError::kNoDecoder, PictureFormatName(format));
  // A JPEG's markers are walked once, to its end: whether it is whole, what
  // its frame and scans take.
  const JpegLayout jpeg = format == PictureFormat::kJpeg ? ReadJpegLayout(read, length) : JpegLayout{};
  if (format == PictureFormat::kJpeg && !jpeg.complete) return Refusal(ImportError::kUnreadable);

  ReadFileDevice device(read, length);
  if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return Refusal(ImportError::kUnreadable);
  QImageReader reader(&device);
  SetUpReader(reader, format);
  const DecodePlan plan = PlanDecode(reader, read, format, length, mode, interlace,
                                     format == PictureFormat::kJpeg ? &jpeg : nullptr);
  if (plan.error != ImportError::kNone) return Refusal(plan.error);
  const int64_t granted = memoryBytes >= 0 ? memoryBytes : kImportMemoryLimit - static_cast<int64_t>(length);
  if (plan.memoryBytes > granted) return Refusal(ImportError::kTooLarge);
  if (jpeg.scanBlocks > kJpegScanBlockLimit) return Refusal(ImportError::kTooLarge);
  if (plan.decoder != Decoder::kQtReader) return DecodeWithLibrary(read, length, plan, mode);

  if (format == PictureFormat::kJpeg || format == PictureFormat::kWebp || format == PictureFormat::kTiff) {
    // Qt's reader reads the file as it goes; these decoders refuse a
    // cut-off picture themselves (JPEG's end was found above).
    return DecodeWithQt(reader, plan, mode);
  }
  // The others are checked whole before Qt's reader fills a cut-off picture
  // with grey or black: their bytes are held while they are decoded.
  std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
  if (read(0, bytes.data(), bytes.size()) != bytes.size()) return Refusal(ImportError::kUnreadable);
  if (!IsPictureComplete(format, bytes.data(), bytes.size())) return Refusal(ImportError::kUnreadable);
  if (format == PictureFormat::kPng &&
      !PngReadsCleanly(ReadFromMemory(bytes.data(), bytes.size()), length, true)) {
    return Refusal(ImportError::kUnreadable);
  }
  QBuffer buffer;
  buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                         static_cast<qsizetype>(bytes.size())));
  if (!buffer.open(QIODevice::ReadOnly)) return Refusal(ImportError::kUnreadable);
  QImageReader held(&buffer);
  SetUpReader(held, format);
  return DecodeWithQt(held, plan, mode);
}

ImportedBitmap DecodeAndFitPicture(const uint8_t* bytes, std::size_t length, ResizeMode mode,
                                   bool interlace, int64_t memoryBytes) {
  return DecodeAndFitPicture(ReadFromMemory(bytes, length), length, mode, interlace, memoryBytes);
}

}  // namespace pixolo
