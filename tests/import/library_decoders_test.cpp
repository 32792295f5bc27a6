// TIFFs read a strip at a time give, byte for byte, what Qt's reader
// decoding the whole picture and the resampler give; WebPs decoded scaled
// down stay close to the whole decode, at the smallest size that still has
// a pixel for every dot.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <random>
#include <string>

#include "import/fitted_geometry.h"
#include "import/library_decoders.h"
#include "import/picture_decoder.h"
#include "tests/import/picture_fixtures.h"
#include "tests/support/pictures.h"

namespace pixolo::test {
namespace {

QImage Noise(int width, int height, QImage::Format format, uint32_t seed) {
  QImage picture(width, height, format);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    uchar* line = picture.scanLine(y);
    for (qsizetype i = 0; i < picture.bytesPerLine(); ++i) line[i] = static_cast<uchar>(random());
  }
  return picture;
}

Bytes Written(const QImage& picture, const char* format, int compression = 0, int quality = -1) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setCompression(compression);
  writer.setQuality(quality);
  if (!writer.write(picture)) return {};
  return Bytes(data.begin(), data.end());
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

class TiffStripTest : public testing::TestWithParam<TiffCase> {};

TEST_P(TiffStripTest, GivesWhatQtsWholeDecodeGives) {
  // Wide enough for many strips of Qt's writer, with the last one short.
  const QImage picture = Noise(1500, 433, GetParam().format, 11);
  const Bytes tiff = Written(picture, "tiff", GetParam().compression);
  ASSERT_FALSE(tiff.empty());
  const QImage whole = QtDecode(tiff, "tiff");
  ASSERT_FALSE(whole.isNull());
  EXPECT_LT(Measured(tiff), int64_t{whole.width()} * whole.height());
  for (const ResizeMode mode : {ResizeMode::kFit, ResizeMode::kFill}) {
    for (const bool interlace : {true, false}) {
      const ImportedBitmap strips = DecodeAndFitPicture(tiff.data(), tiff.size(), mode, interlace);
      ASSERT_EQ(strips.error, ImportError::kNone);
      const ImportedBitmap reference =
          FitDecodedPicture(whole, FitToScreen(whole.width(), whole.height(), mode, interlace), mode);
      EXPECT_TRUE(strips.file == reference.file)
          << (mode == ResizeMode::kFit ? "fit" : "fill") << (interlace ? ", interlaced" : "");
    }
  }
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
  const Bytes webp = Written(photo, "webp", 0, 90);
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
