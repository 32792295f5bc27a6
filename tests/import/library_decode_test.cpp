// The pictures that the format libraries decode rather than Qt's readers.
// PNGs decoded a row at a time and TIFFs read a row at a time from their
// strips give, byte for byte, the bitmap that Qt's reader decoding the
// whole picture and the resampler give: every PNG colour type and depth,
// transparency, colour chunks, and pictures wider than anything the
// decoding holds but a row. WebPs decoded scaled down stay close to the
// whole decode, at the smallest size that still has a pixel for every dot.
#include <gtest/gtest.h>
#include <png.h>

#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QBuffer>
#include <QImageWriter>
#include <random>
#include <string>
#include <vector>

#include "import/fitted_geometry.h"
#include "import/library_decoders.h"
#include "import/picture_decoder.h"
#include "tests/import/picture_fixtures.h"
#include "tests/support/pictures.h"

namespace pixolo::test {
namespace {

struct PngCase {
  std::string name;
  int width;
  int height;
  int colourType;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGB and alpha
  int depth;
  bool transparency = false;  // a tRNS chunk (palette, grey, RGB)
  double gamma = 0;           // a gAMA chunk of this gamma when not 0
  bool profile = false;       // an iCCP chunk: Display P3
  bool srgb = false;          // an sRGB chunk
};

// Qt's reader takes the rows of a 16-bit RGB picture with a transparent
// colour for rows of RGBA pixels, and so mixes up its samples; libpng reads
// them right. None of the noise's pixels is that colour, so the right
// picture is the one without the tRNS chunk.
bool QtMisreads(const PngCase& c) { return c.colourType == 2 && c.depth == 16 && c.transparency; }

void PrintTo(const PngCase& c, std::ostream* out) { *out << c.name; }

void WriteToBytes(png_structp png, png_bytep data, png_size_t size) {
  auto& out = *static_cast<Bytes*>(png_get_io_ptr(png));
  out.insert(out.end(), data, data + size);
}

int Channels(int colourType) {
  return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
}

// A PNG of noise: every sample random, so that every value and every
// channel counts.
Bytes NoisePng(const PngCase& c, uint32_t seed) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, WriteToBytes, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(c.width), static_cast<png_uint_32>(c.height), c.depth,
               c.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::mt19937 random(seed);
  const int values = 1 << c.depth;
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;
  if (c.colourType == 3) {
    for (int i = 0; i < values; ++i) {
      palette.push_back({static_cast<png_byte>(random()), static_cast<png_byte>(random()),
                         static_cast<png_byte>(random())});
      alphas.push_back(static_cast<png_byte>(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : random()));
    }
    png_set_PLTE(png, info, palette.data(), values);
  }
  png_color_16 transparent{};
  transparent.gray = static_cast<png_uint_16>(values / 3);
  transparent.red = static_cast<png_uint_16>(values / 3);
  transparent.green = static_cast<png_uint_16>(values / 5);
  transparent.blue = static_cast<png_uint_16>(values / 7);
  if (c.transparency) {
    png_set_tRNS(png, info, c.colourType == 3 ? alphas.data() : nullptr, c.colourType == 3 ? values : 0,
                 c.colourType == 3 ? nullptr : &transparent);
  }
  if (c.gamma != 0) png_set_gAMA(png, info, c.gamma);
  QByteArray icc;
  if (c.profile) {
    icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    png_set_iCCP(png, info, "P3", 0, reinterpret_cast<png_const_bytep>(icc.constData()),
                 static_cast<png_uint_32>(icc.size()));
  }
  if (c.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  const std::size_t rowBytes = (static_cast<std::size_t>(c.width) * Channels(c.colourType) * c.depth + 7) / 8;
  std::vector<png_byte> row(rowBytes);
  for (int y = 0; y < c.height; ++y) {
    for (png_byte& b : row) b = static_cast<png_byte>(random());
    // A few of the pixels take the transparent grey or colour exactly.
    if (c.transparency && c.colourType != 3 && c.depth == 8 && y % 3 == 0) {
      const int channels = Channels(c.colourType);
      for (int x = y % 5; x < c.width; x += 5) {
        row[static_cast<std::size_t>(x * channels)] = static_cast<png_byte>(c.colourType == 0 ? transparent.gray : transparent.red);
        if (channels == 3) {
          row[static_cast<std::size_t>(x * 3 + 1)] = static_cast<png_byte>(transparent.green);
          row[static_cast<std::size_t>(x * 3 + 2)] = static_cast<png_byte>(transparent.blue);
        }
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The bitmaps `file` gives, fitted and filled, interlaced and not, are
// byte for byte those that Qt's whole decode `whole` and the resampler give.
void ExpectWhatTheWholeDecodeGives(const Bytes& file, const QImage& whole) {
  for (const ResizeMode mode : {ResizeMode::kFit, ResizeMode::kFill}) {
    for (const bool interlace : {true, false}) {
      const ImportedBitmap decoded = DecodeAndFitPicture(file.data(), file.size(), mode, interlace);
      ASSERT_EQ(decoded.error, ImportError::kNone);
      const ImportedBitmap reference =
          FitDecodedPicture(whole, FitToScreen(whole.width(), whole.height(), mode, interlace), mode);
      EXPECT_TRUE(decoded.file == reference.file)
          << (mode == ResizeMode::kFit ? "fit" : "fill") << (interlace ? ", interlaced" : "");
    }
  }
}

std::vector<PngCase> PngCases() {
  std::vector<PngCase> cases;
  for (int depth : {1, 2, 4, 8, 16}) {
    cases.push_back({"grey" + std::to_string(depth), 61, 47, 0, depth});
  }
  for (int depth : {1, 2, 4, 8}) {
    cases.push_back({"palette" + std::to_string(depth), 61, 47, 3, depth});
    cases.push_back({"palette" + std::to_string(depth) + "_transparent", 61, 47, 3, depth, true});
  }
  for (int depth : {8, 16}) {
    const std::string bits = std::to_string(depth);
    cases.push_back({"rgb" + bits, 61, 47, 2, depth});
    cases.push_back({"grey_alpha" + bits, 61, 47, 4, depth});
    cases.push_back({"rgb_alpha" + bits, 61, 47, 6, depth});
    cases.push_back({"grey" + bits + "_transparent", 61, 47, 0, depth, true});
    cases.push_back({"rgb" + bits + "_transparent", 61, 47, 2, depth, true});
  }
  cases.push_back({"rgb8_gamma", 61, 47, 2, 8, false, 1 / 1.8});
  cases.push_back({"rgb16_gamma", 61, 47, 2, 16, false, 1 / 2.2});
  cases.push_back({"rgb8_profile", 61, 47, 2, 8, false, 0, true});
  cases.push_back({"rgb_alpha16_profile", 61, 47, 6, 16, false, 0, true});
  cases.push_back({"palette8_profile", 61, 47, 3, 8, true, 0, true});
  cases.push_back({"rgb8_srgb_and_gamma", 61, 47, 2, 8, false, 1 / 2.2, false, true});
  // Wider than the screen and than a strip of rows is tall: shrunk, in
  // strips, with the last one short.
  cases.push_back({"wide_rgb8", 2600, 301, 2, 8});
  cases.push_back({"wide_rgb_alpha16_profile", 2100, 77, 6, 16, false, 0, true});
  cases.push_back({"wide_palette4", 3001, 90, 3, 4, true});
  return cases;
}

class PngStreamTest : public testing::TestWithParam<PngCase> {};

TEST_P(PngStreamTest, GivesWhatQtsWholeDecodeGives) {
  const PngCase& c = GetParam();
  const Bytes png = NoisePng(c, 7);
  ASSERT_FALSE(png.empty());
  QByteArray data(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
  QBuffer buffer(&data);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  // Measured as it is decoded: a row at a time, not the whole picture.
  const DecodeCost cost = MeasurePicture(buffer, ResizeMode::kFit, true);
  ASSERT_EQ(cost.error, ImportError::kNone);
  if (c.height >= 300) {
    EXPECT_LT(cost.memoryBytes, int64_t{c.width} * c.height * 4);
  }
  PngCase opaque = c;
  opaque.transparency = false;
  QByteArray referenceData = data;
  if (QtMisreads(c)) {
    const Bytes without = NoisePng(opaque, 7);
    referenceData = QByteArray(reinterpret_cast<const char*>(without.data()), static_cast<qsizetype>(without.size()));
  }
  QBuffer referenceBuffer(&referenceData);
  ASSERT_TRUE(referenceBuffer.open(QIODevice::ReadOnly));
  QImageReader reader(&referenceBuffer, "png");
  reader.setAutoTransform(true);
  const QImage whole = reader.read();
  ASSERT_FALSE(whole.isNull());

  ExpectWhatTheWholeDecodeGives(png, whole);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, PngStreamTest, testing::ValuesIn(PngCases()),
                         [](const testing::TestParamInfo<PngCase>& info) { return info.param.name; });

// A PNG with a damaged ancillary chunk or without its end chunk is refused,
// as one whose chunks are checked whole before decoding is.
TEST(PngStreamTest, RefusesDamageAfterTheRows) {
  const Bytes png = NoisePng({"rgb8", 40, 30, 2, 8}, 3);
  ASSERT_GT(png.size(), 12u);
  Bytes noEnd(png.begin(), png.end() - 12);
  EXPECT_EQ(DecodeAndFitPicture(noEnd.data(), noEnd.size(), ResizeMode::kFit, true).error,
            ImportError::kUnreadable);
  // A text chunk with a wrong checksum before the end chunk.
  Bytes damaged(png.begin(), png.end() - 12);
  const Bytes text = {0, 0, 0, 1, 't', 'E', 'X', 't', 'x', 0, 0, 0, 0};
  damaged.insert(damaged.end(), text.begin(), text.end());
  damaged.insert(damaged.end(), png.end() - 12, png.end());
  EXPECT_EQ(DecodeAndFitPicture(damaged.data(), damaged.size(), ResizeMode::kFit, true).error,
            ImportError::kUnreadable);
}

QImage Noise(int width, int height, QImage::Format format, uint32_t seed) {
  QImage picture(width, height, format);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    uchar* line = picture.scanLine(y);
    for (qsizetype i = 0; i < picture.bytesPerLine(); ++i) line[i] = static_cast<uchar>(random());
  }
  return picture;
}

QImage QtDecode(const Bytes& file, const char* format) {
  QByteArray data(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setAutoTransform(true);
  return reader.read();
}

int64_t Measured(const Bytes& file) {
  QByteArray data(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  const DecodeCost cost = MeasurePicture(buffer, ResizeMode::kFit, true);
  EXPECT_EQ(cost.error, ImportError::kNone);
  return cost.memoryBytes;
}

struct TiffCase {
  std::string name;
  QImage::Format format;
  int compression;  // Qt's writer: 0 none, 1 LZW
};

void PrintTo(const TiffCase& c, std::ostream* out) { *out << c.name; }

class TiffStripTest : public testing::TestWithParam<TiffCase> {};

TEST_P(TiffStripTest, GivesWhatQtsWholeDecodeGives) {
  // Wide enough for many strips of Qt's writer, with the last one short.
  const QImage picture = Noise(1500, 433, GetParam().format, 11);
  const Bytes tiff = EncodeWithQt(picture, "tiff", -1, false, GetParam().compression);
  ASSERT_FALSE(tiff.empty());
  const QImage whole = QtDecode(tiff, "tiff");
  ASSERT_FALSE(whole.isNull());
  EXPECT_LT(Measured(tiff), int64_t{whole.width()} * whole.height());
  ExpectWhatTheWholeDecodeGives(tiff, whole);
  // Cut short within its strips, it is refused.
  const Bytes cut(tiff.begin(), tiff.begin() + static_cast<std::ptrdiff_t>(tiff.size() / 2));
  EXPECT_EQ(DecodeAndFitPicture(cut.data(), cut.size(), ResizeMode::kFit, true).error, ImportError::kUnreadable);
}

INSTANTIATE_TEST_SUITE_P(Strips, TiffStripTest,
                         testing::Values(TiffCase{"rgb", QImage::Format_RGB888, 0},
                                         TiffCase{"rgb_lzw", QImage::Format_RGB888, 1},
                                         TiffCase{"grey", QImage::Format_Grayscale8, 0},
                                         TiffCase{"grey_lzw", QImage::Format_Grayscale8, 1}),
                         [](const testing::TestParamInfo<TiffCase>& info) { return info.param.name; });

TEST(SmallestDecodedSizeTest, HasAPixelForEveryDotAndNoMore) {
  const QSize sizes[] = {{4000, 3000}, {3000, 4000}, {8160, 6120}, {1000, 200}, {5000, 5000}, {600, 500}};
  for (const QSize stored : sizes) {
    for (const ResizeMode mode : {ResizeMode::kFit, ResizeMode::kFill}) {
      for (const bool interlace : {true, false}) {
        const FittedSize fitted = FitToScreen(stored.width(), stored.height(), mode, interlace);
        const QSize decoded = SmallestDecodedSize(stored, mode, fitted);
        SCOPED_TRACE(std::to_string(stored.width()) + " x " + std::to_string(stored.height()) + " to " +
                     std::to_string(decoded.width()) + " x " + std::to_string(decoded.height()));
        ASSERT_LE(decoded.width(), stored.width());
        // A picture enlarged to the screen is decoded whole.
        if (decoded != stored) {
          const PixelRect shown = ShownPart(decoded.width(), decoded.height(), mode);
          EXPECT_GE(shown.width, fitted.width);
          EXPECT_GE(shown.height, fitted.lines);
          // One pixel narrower would leave a dot without one.
          const int width = decoded.width() - 1;
          const int height = (width * stored.height() + stored.width() - 1) / stored.width();
          const PixelRect less = ShownPart(width, height, mode);
          EXPECT_TRUE(less.width < fitted.width || less.height < fitted.lines);
        }
      }
    }
  }
}

int MeanDistance(const QImage& a, const QImage& b) {
  int64_t sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  }
  return static_cast<int>(sum / (int64_t{a.width()} * a.height() * 3));
}

TEST(ScaledWebpTest, DecodedSmallWithinLittleMemoryAndCloseToTheWholeDecode) {
  // A smooth photo: scaling by the decoder and by the resampler agree
  // closely where there is no fine detail for them to treat apart.
  const std::vector<uint8_t> bitmap = MakePicture(PictureKind::kPhoto, 2400, 1800, 4);
  const QImage photo = QImage::fromData(bitmap.data(), static_cast<int>(bitmap.size()), "BMP");
  const Bytes webp = EncodeWithQt(photo, "webp", 90);
  ASSERT_FALSE(webp.empty());
  const QImage whole = QtDecode(webp, "webp");
  ASSERT_FALSE(whole.isNull());
  // The decoded picture is about the fitted size, not 2400 x 1800.
  EXPECT_LT(Measured(webp), int64_t{2400} * 1800);
  for (const ResizeMode mode : {ResizeMode::kFit, ResizeMode::kFill}) {
    const ImportedBitmap scaled = DecodeAndFitPicture(webp.data(), webp.size(), mode, true);
    ASSERT_EQ(scaled.error, ImportError::kNone);
    const ImportedBitmap reference =
        FitDecodedPicture(whole, FitToScreen(whole.width(), whole.height(), mode, true), mode);
    const QImage got = ImportedPicture(scaled.file), expected = ImportedPicture(reference.file);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_LE(MeanDistance(got, expected), 2);
  }
}

}  // namespace
}  // namespace pixolo::test
