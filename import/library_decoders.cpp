#include "import/library_decoders.h"

#include <QByteArray>
#include <QColorSpace>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

#include "import/decoded_rows.h"

namespace pixolo {

namespace {

uint32_t ReadLittle32(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The extended header's flags: an animation, a colour profile.
constexpr uint8_t kWebpAnimation = 0x02;
constexpr uint8_t kWebpProfile = 0x20;

// The flags of an extended WebP file; 0 for a simple one.
int WebpFlags(const ReadFile& read, uint64_t length) {
  uint8_t header[21];
  if (length < sizeof header || read(0, header, sizeof header) != sizeof header) return -1;
  return std::memcmp(header + 12, "VP8X", 4) == 0 ? header[20] : 0;
}

// The colour profile of an extended WebP file held in `bytes`: the data of
// its ICCP chunk, or empty.
QByteArray WebpProfile(const std::vector<uint8_t>& bytes) {
  for (std::size_t at = 12; bytes.size() - at >= 8;) {
    const uint32_t size = ReadLittle32(bytes.data() + at + 4);
    if (size > bytes.size() - at - 8) break;
    if (std::memcmp(bytes.data() + at, "ICCP", 4) == 0) {
      return QByteArray(reinterpret_cast<const char*>(bytes.data() + at + 8), static_cast<qsizetype>(size));
    }
    at += 8 + std::size_t{size} + (size & 1);
  }
  return {};
}

// libtiff's view of a file read through a ReadFile.
struct TiffSource {
  const ReadFile& read;
  uint64_t length;
  uint64_t at = 0;
};

tmsize_t TiffRead(thandle_t handle, void* into, tmsize_t size) {
  auto& source = *static_cast<TiffSource*>(handle);
  if (size <= 0 || source.at >= source.length) return 0;
  const std::size_t got = source.read(source.at, static_cast<uint8_t*>(into), static_cast<std::size_t>(size));
  source.at += got;
  return static_cast<tmsize_t>(got);
}

tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
  auto& source = *static_cast<TiffSource*>(handle);
  const uint64_t base = whence == SEEK_CUR ? source.at : whence == SEEK_END ? source.length : 0;
  source.at = base + offset;
  return source.at;
}

int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->length; }
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

// libtiff's errors and warnings are the outcome's business, not the
// terminal's: taken here and dropped.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle OpenTiff(TiffSource& source) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  TIFF* tiff = TIFFClientOpenExt("picture", "rm", &source, TiffRead, TiffWrite, TiffSeek, TiffClose,
                                 TiffSize, TiffMap, TiffUnmap, options);
  TIFFOpenOptionsFree(options);
  return TiffHandle(tiff);
}

// The samples a pixel of the TIFF's first picture has (3 RGB, 1 grey) when
// it is one that is decoded here; 0 otherwise.
int StreamedSamples(TIFF* tiff) {
  uint16_t bits = 0, samples = 0, photometric = 0, planar = 0, orientation = 0, compression = 0;
  uint16_t extra = 0;
  uint16_t* extraTypes = nullptr;
  uint32_t profileSize = 0;
  void* profile = nullptr;
  if (TIFFIsTiled(tiff) || !TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) ||
      !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression)) {
    return 0;
  }
  if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes) && extra != 0) return 0;
  if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &profileSize, &profile)) return 0;
  if (bits != 8 || planar != PLANARCONFIG_CONTIG || orientation != ORIENTATION_TOPLEFT ||
      compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG) {
    return 0;
  }
  if (photometric == PHOTOMETRIC_RGB && samples == 3) return 3;
  if (photometric == PHOTOMETRIC_MINISBLACK && samples == 1) return 1;
  return 0;
}

}  // namespace

QSize SmallestDecodedSize(QSize stored, ResizeMode mode, const FittedSize& fitted) {
  const PixelRect whole = ShownPart(stored.width(), stored.height(), mode);
  const double share = std::max(static_cast<double>(fitted.width) / static_cast<double>(whole.width),
                                static_cast<double>(fitted.lines) / static_cast<double>(whole.height));
  if (share >= 1) return stored;
  int64_t width = std::max<int64_t>(1, static_cast<int64_t>(stored.width() * share));
  for (; width < stored.width(); ++width) {
    const int64_t height = std::max<int64_t>(1, (width * stored.height() + stored.width() - 1) / stored.width());
    const PixelRect shown = ShownPart(width, height, mode);
    if (shown.width >= fitted.width && shown.height >= fitted.lines) {
      return QSize(static_cast<int>(width), static_cast<int>(height));
    }
  }
  return stored;
}

bool IsStillWebp(const ReadFile& read, uint64_t length) {
  const int flags = WebpFlags(read, length);
  return flags >= 0 && (flags & kWebpAnimation) == 0;
}

int64_t WebpDecodeBytes(QSize stored, QSize decoded) {
  // The decoded picture at 4 bytes a pixel, the decoder's rows of the
  // stored width (a lossless picture's cache of 16 rows, the scaler's
  // rows), a strip being turned to sRGB and the resampler's rows.
  return int64_t{decoded.width()} * decoded.height() * 4 + int64_t{stored.width()} * 4 * 40 +
         int64_t{decoded.width()} * (8 + 6 + 8 + kStripRows * 8) + (int64_t{1} << 20);
}

bool DecodeWebp(const ReadFile& read, uint64_t length, QSize decoded, const PixelRect& shown,
                AreaResampler& resampler) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
  if (read(0, bytes.data(), bytes.size()) != bytes.size()) return false;
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return false;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK ||
      config.input.has_animation) {
    return false;
  }
  if (decoded != QSize(config.input.width, config.input.height)) {
    config.options.use_scaling = 1;
    config.options.scaled_width = decoded.width();
    config.options.scaled_height = decoded.height();
  }
  config.output.colorspace = MODE_RGBA;
  if (WebPDecode(bytes.data(), bytes.size(), &config) != VP8_STATUS_OK) return false;
  const std::unique_ptr<WebPDecBuffer, void (*)(WebPDecBuffer*)> output(&config.output, WebPFreeDecBuffer);
  if (config.output.width != decoded.width() || config.output.height != decoded.height()) return false;
  const QColorSpace space = (WebpFlags(read, length) & kWebpProfile) != 0
                                ? QColorSpace::fromIccProfile(WebpProfile(bytes))
                                : QColorSpace();
  bytes = {};
  RgbaRowFeeder feeder(static_cast<int32_t>(shown.width), space, resampler);
  const WebPRGBABuffer& pixels = config.output.u.RGBA;
  for (int64_t y = shown.y; y < shown.y + shown.height; ++y) {
    const uint8_t* pixel = pixels.rgba + y * pixels.stride + shown.x * 4;
    uint16_t* row = feeder.NextRow();
    for (int64_t i = 0; i < shown.width * 4; ++i) row[i] = static_cast<uint16_t>(pixel[i] * 257);
    feeder.RowDone();
  }
  feeder.Finish();
  return true;
}

TiffStrips ReadTiffStrips(const ReadFile& read, uint64_t length) {
  TiffSource source{read, length};
  const TiffHandle tiff = OpenTiff(source);
  if (tiff == nullptr || StreamedSamples(tiff.get()) == 0) return {};
  return {true, static_cast<int64_t>(TIFFScanlineSize64(tiff.get()))};
}

int64_t TiffRowDecodeBytes(int64_t rowBytes, int64_t shownWidth) {
  // The row, what libtiff reads ahead of it from a strip (some rows' worth
  // of its data, compressed or not), the row handed over and the
  // resampler's.
  return rowBytes * 34 + shownWidth * (8 + 6 + 8) + (int64_t{1} << 18);
}

bool DecodeTiffRows(const ReadFile& read, uint64_t length, const PixelRect& shown,
                    AreaResampler& resampler) {
  TiffSource source{read, length};
  const TiffHandle tiff = OpenTiff(source);
  if (tiff == nullptr) return false;
  const int samples = StreamedSamples(tiff.get());
  if (samples == 0) return false;
  std::vector<uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize64(tiff.get())));
  RgbaRowFeeder feeder(static_cast<int32_t>(shown.width), QColorSpace(), resampler);
  // Rows are read in order, each once: libtiff reads a strip's data as the
  // rows ask for it.
  for (int64_t y = 0; y < shown.y + shown.height; ++y) {
    if (TIFFReadScanline(tiff.get(), line.data(), static_cast<uint32_t>(y), 0) != 1) return false;
    if (y < shown.y) continue;
    // Opaque, without a profile: straight to the resampler.
    const uint8_t* pixel = line.data() + shown.x * samples;
    uint16_t* rgb = feeder.OpaqueRow();
    for (int64_t i = 0; i < shown.width; ++i) {
      for (int c = 0; c < 3; ++c) {
        rgb[3 * i + c] = static_cast<uint16_t>(pixel[i * samples + (samples == 3 ? c : 0)] * 257);
      }
    }
    feeder.OpaqueRowDone();
  }
  feeder.Finish();
  return true;
}

}  // namespace pixolo
