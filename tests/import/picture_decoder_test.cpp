// Decoding every format and variant, orientation, colour profiles,
// transparency, and the scaling: blocks for whole-factor enlargement, a true
// area average for shrinking, and no change at all at 1 : 1.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <random>
#include <string>

#include "import/fitted_geometry.h"
#include "import/picture_decoder.h"
#include "tests/import/picture_fixtures.h"

namespace pixolo::test {
namespace {

constexpr QRgb kColours[4] = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 60, 210),
                              qRgb(240, 240, 240)};
constexpr QRgb kGreys[4] = {qRgb(30, 30, 30), qRgb(90, 90, 90), qRgb(160, 160, 160),
                            qRgb(230, 230, 230)};
constexpr QRgb kTwoTone[4] = {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0)};

constexpr int kWidth = 160, kHeight = 120;

ImportedBitmap Import(const Bytes& bytes, ResizeMode mode = ResizeMode::kFit, int32_t interlace = 1) {
  return DecodeAndFitPicture(bytes.data(), bytes.size(), mode, interlace);
}

int ChannelDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b))});
}

std::string Describe(QRgb c) {
  char text[32];
  std::snprintf(text, sizeof text, "(%d, %d, %d)", qRed(c), qGreen(c), qBlue(c));
  return text;
}

// The colours at the centres of the picture's four quadrants match `expected`.
void ExpectQuadrants(const QImage& picture, const QRgb expected[4], int tolerance) {
  for (int q = 0; q < 4; ++q) {
    const int x = picture.width() / 4 + (q & 1) * picture.width() / 2;
    const int y = picture.height() / 4 + (q >> 1) * picture.height() / 2;
    const QRgb got = picture.pixel(x, y);
    EXPECT_LE(ChannelDistance(got, expected[q]), tolerance)
        << "quadrant " << q << ": got " << Describe(got) << ", expected " << Describe(expected[q]);
  }
}

struct FormatCase {
  std::string name;
  std::function<Bytes()> make;
  const QRgb* colours;
  int tolerance;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

Bytes QtFile(const QRgb* colours, QImage::Format format, const char* writer, int quality = -1,
             bool progressive = false) {
  return EncodeWithQt(QuadrantPicture(kWidth, kHeight, colours, format), writer, quality, progressive);
}

Bytes GifOf(const QRgb* colours, int frames) {
  std::vector<QRgb> palette;
  std::vector<uint8_t> indices;
  ToPaletteIndices(QuadrantPicture(kWidth, kHeight, colours), palette, indices);
  // Later frames are all of one colour.
  std::vector<std::vector<uint8_t>> all(static_cast<std::size_t>(frames),
                                        std::vector<uint8_t>(indices.size(), 0));
  all[0].swap(indices);
  return MakeGif(kWidth, kHeight, palette, all);
}

// Inks whose Adobe-style reading gives kColours: red = (255 - C)(255 - K) / 255...
constexpr uint8_t kInks[4][4] = {{35, 225, 225, 0}, {225, 55, 195, 0}, {215, 195, 45, 0}, {15, 15, 15, 0}};
QRgb InkColour(const uint8_t ink[4]) {
  return qRgb((255 - ink[0]) * (255 - ink[3]) / 255, (255 - ink[1]) * (255 - ink[3]) / 255,
              (255 - ink[2]) * (255 - ink[3]) / 255);
}
const QRgb kInkColours[4] = {InkColour(kInks[0]), InkColour(kInks[1]), InkColour(kInks[2]),
                             InkColour(kInks[3])};

std::vector<FormatCase> FormatCases() {
  std::vector<FormatCase> cases = {
      {"PNG 8-bit RGB", [] { return QtFile(kColours, QImage::Format_RGB32, "png"); }, kColours, 0},
      {"PNG palette", [] { return QtFile(kColours, QImage::Format_Indexed8, "png"); }, kColours, 0},
      {"PNG 1-bit", [] { return QtFile(kTwoTone, QImage::Format_Mono, "png"); }, kTwoTone, 0},
      {"PNG grey", [] { return QtFile(kGreys, QImage::Format_Grayscale8, "png"); }, kGreys, 0},
      {"PNG 16-bit grey", [] { return QtFile(kGreys, QImage::Format_Grayscale16, "png"); }, kGreys, 0},
      {"PNG 16-bit RGBA", [] { return QtFile(kColours, QImage::Format_RGBA64, "png"); }, kColours, 0},
      {"JPEG", [] { return QtFile(kColours, QImage::Format_RGB32, "jpeg", 95); }, kColours, 8},
      {"JPEG progressive", [] { return QtFile(kColours, QImage::Format_RGB32, "jpeg", 95, true); },
       kColours, 8},
      {"JPEG grey", [] { return QtFile(kGreys, QImage::Format_Grayscale8, "jpeg", 95); }, kGreys, 4},
      {"JPEG CMYK", [] { return MakeCmykJpeg(kWidth, kHeight, kInks); }, kInkColours, 8},
      {"GIF", [] { return GifOf(kColours, 1); }, kColours, 0},
      {"GIF, first of two frames", [] { return GifOf(kColours, 2); }, kColours, 0},
      {"WebP lossy", [] { return QtFile(kColours, QImage::Format_RGB32, "webp", 90); }, kColours, 10},
      {"WebP lossless", [] { return QtFile(kColours, QImage::Format_ARGB32, "webp", 100); }, kColours, 0},
      {"TIFF RGB", [] { return QtFile(kColours, QImage::Format_RGB32, "tiff"); }, kColours, 0},
      {"TIFF palette", [] { return QtFile(kColours, QImage::Format_Indexed8, "tiff"); }, kColours, 0},
      {"TIFF grey", [] { return QtFile(kGreys, QImage::Format_Grayscale8, "tiff"); }, kGreys, 0},
      {"TIFF 16-bit", [] { return QtFile(kColours, QImage::Format_RGBA64, "tiff"); }, kColours, 0},
  };
  for (BmpVariant variant : kBmpVariants) {
    const bool twoTone = variant == BmpVariant::kBits1;
    const bool sixteen = variant == BmpVariant::kBits16Rgb555 || variant == BmpVariant::kBits16Bitfields565;
    const QRgb* colours = twoTone ? kTwoTone : kColours;
    cases.push_back({std::string("BMP ") + BmpVariantName(variant),
                     [variant, colours] { return MakeBmp(QuadrantPicture(kWidth, kHeight, colours), variant); },
                     colours, sixteen ? 8 : 0});
  }
  return cases;
}

class FormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, DecodesToTheFittedSizeWithItsColours) {
  const Bytes file = GetParam().make();
  ASSERT_FALSE(file.empty()) << "the fixture could not be written";
  const ImportedBitmap imported = Import(file);
  ASSERT_EQ(imported.error, ImportError::kNone);
  const QImage picture = ImportedPicture(imported.file);
  ASSERT_FALSE(picture.isNull()) << "not a bitmap file the loader takes";
  const FittedSize fitted = FitToScreen(kWidth, kHeight, ResizeMode::kFit, 1);
  EXPECT_EQ(picture.width(), fitted.width);
  EXPECT_EQ(picture.height(), fitted.lines);
  ExpectQuadrants(picture, GetParam().colours, GetParam().tolerance);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, FormatTest, testing::ValuesIn(FormatCases()),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                           std::string name;
                           for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// Photographs of 16 bits a channel, as scanners and photo editors save
// them, at a size where the decoder's 8 bytes a pixel matter.
TEST(SixteenBitTest, PhotoSizedPicturesAreImported) {
  for (const auto& [format, layout] : {std::pair{"png", QImage::Format_RGBX64},
                                       std::pair{"png", QImage::Format_RGBA64},
                                       std::pair{"tiff", QImage::Format_RGBA64}}) {
    SCOPED_TRACE(std::string(format) + " " + std::to_string(static_cast<int>(layout)));
    const Bytes file = EncodeWithQt(QuadrantPicture(1600, 1200, kColours, layout), format);
    ASSERT_FALSE(file.empty());
    const ImportedBitmap imported = Import(file);
    ASSERT_EQ(imported.error, ImportError::kNone);
    const QImage picture = ImportedPicture(imported.file);
    ASSERT_FALSE(picture.isNull());
    ExpectQuadrants(picture, kColours, 0);
  }
}

// Qt's readers have one memory limit for the whole process: an import
// that set it for its own picture would refuse the larger pictures that
// other threads read at the same time.
TEST(ReaderLimitTest, ImportsLeaveTheProcesssLimitAsItIs) {
  const Bytes small = EncodeWithQt(QuadrantPicture(64, 48, kColours), "png");
  const Bytes large = EncodeWithQt(QuadrantPicture(1600, 1200, kColours), "png");
  for (const Bytes* file : {&small, &large, &small}) {
    ASSERT_EQ(Import(*file).error, ImportError::kNone);
    EXPECT_EQ(QImageReader::allocationLimit(), kReaderAllocationLimitMegabytes);
  }
}

// EXIF orientations: the picture is turned upright before it is fitted,
// also when the JPEG is shrunk while it is decoded (the larger sizes).
struct OrientationCase {
  int orientation;
  int width, height;
  int upright[4];  // which stored quadrant shows in each upright quadrant
};

class OrientationTest : public testing::TestWithParam<OrientationCase> {};

TEST_P(OrientationTest, TurnsThePictureUpright) {
  const OrientationCase& c = GetParam();
  const Bytes jpeg = EncodeWithQt(QuadrantPicture(c.width, c.height, kColours), "jpeg", 95);
  const ImportedBitmap imported = Import(WithExifOrientation(jpeg, c.orientation));
  ASSERT_EQ(imported.error, ImportError::kNone);
  const QImage picture = ImportedPicture(imported.file);
  const bool turned = c.orientation >= 5;
  const FittedSize fitted = FitToScreen(turned ? c.height : c.width, turned ? c.width : c.height,
                                        ResizeMode::kFit, 1);
  EXPECT_EQ(picture.width(), fitted.width);
  EXPECT_EQ(picture.height(), fitted.lines);
  const QRgb expected[4] = {kColours[c.upright[0]], kColours[c.upright[1]], kColours[c.upright[2]],
                            kColours[c.upright[3]]};
  ExpectQuadrants(picture, expected, 8);
}

INSTANTIATE_TEST_SUITE_P(Exif, OrientationTest,
                         testing::Values(OrientationCase{1, 160, 120, {0, 1, 2, 3}},
                                         OrientationCase{3, 160, 120, {3, 2, 1, 0}},
                                         OrientationCase{6, 160, 120, {2, 0, 3, 1}},
                                         OrientationCase{8, 160, 120, {1, 3, 0, 2}},
                                         OrientationCase{6, 1600, 1200, {2, 0, 3, 1}}));

// A picture in a wide-gamut colour space, with its profile embedded, comes
// out as the same picture in sRGB.
struct ProfileCase {
  const char* format;
  QColorSpace::NamedColorSpace space;
  int tolerance;
};

class ProfileTest : public testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileTest, ConvertsToSrgb) {
  const ProfileCase& c = GetParam();
  const QRgb saturated[4] = {qRgb(230, 20, 20), qRgb(20, 200, 40), qRgb(30, 40, 220),
                             qRgb(200, 180, 40)};
  QImage srgb = QuadrantPicture(kWidth, kHeight, saturated, QImage::Format_RGB32);
  srgb.setColorSpace(QColorSpace::SRgb);
  const QImage wide = srgb.convertedToColorSpace(c.space);
  // The stored values differ: a reader that ignored the profile would be caught.
  EXPECT_GT(ChannelDistance(wide.pixel(0, 0), srgb.pixel(0, 0)), 15);

  const Bytes withProfile = EncodeWithQt(wide, c.format, 95);
  const ImportedBitmap imported = Import(withProfile);
  ASSERT_EQ(imported.error, ImportError::kNone);
  ExpectQuadrants(ImportedPicture(imported.file), saturated, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(WideGamut, ProfileTest,
                         testing::Values(ProfileCase{"png", QColorSpace::DisplayP3, 3},
                                         ProfileCase{"png", QColorSpace::AdobeRgb, 3},
                                         ProfileCase{"jpeg", QColorSpace::AdobeRgb, 8},
                                         ProfileCase{"tiff", QColorSpace::DisplayP3, 3},
                                         ProfileCase{"webp", QColorSpace::DisplayP3, 10}));

// Transparent parts show the MSX backdrop, black; partly transparent parts
// are mixed with it.
TEST(TransparencyTest, ComposesOverBlack) {
  const QRgb colours[4] = {qRgba(220, 30, 30, 255), qRgba(255, 255, 255, 0),
                           qRgba(255, 255, 255, 128), qRgba(240, 240, 240, 255)};
  const QRgb expected[4] = {qRgb(220, 30, 30), qRgb(0, 0, 0), qRgb(128, 128, 128),
                            qRgb(240, 240, 240)};
  const QImage picture = QuadrantPicture(kWidth, kHeight, colours);
  const struct {
    const char* name;
    Bytes file;
  } files[] = {
      {"PNG", EncodeWithQt(picture, "png")},
      {"WebP", EncodeWithQt(picture, "webp", 100)},
      {"TIFF", EncodeWithQt(picture, "tiff")},
      {"BMP V5", MakeBmp(picture, BmpVariant::kBits32V5Alpha)},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const ImportedBitmap imported = Import(f.file);
    ASSERT_EQ(imported.error, ImportError::kNone);
    ExpectQuadrants(ImportedPicture(imported.file), expected, 1);
  }

  // A GIF's transparent index.
  const std::vector<QRgb> palette = {qRgb(220, 30, 30), qRgb(255, 255, 255), qRgb(40, 60, 210),
                                     qRgb(240, 240, 240)};
  std::vector<uint8_t> indices;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) indices.push_back(static_cast<uint8_t>((y >= kHeight / 2) * 2 + (x >= kWidth / 2)));
  }
  const ImportedBitmap gif = Import(MakeGif(kWidth, kHeight, palette, {indices}, 1));
  ASSERT_EQ(gif.error, ImportError::kNone);
  const QRgb gifExpected[4] = {palette[0], qRgb(0, 0, 0), palette[2], palette[3]};
  ExpectQuadrants(ImportedPicture(gif.file), gifExpected, 0);
}

// A picture of random dots from a few colours.
QImage PixelArt(int width, int height, uint32_t seed) {
  const QRgb colours[] = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(200, 30, 40), qRgb(20, 180, 60),
                          qRgb(30, 40, 200), qRgb(250, 220, 20), qRgb(1, 2, 3), qRgb(128, 64, 200)};
  std::mt19937 random(seed);
  QImage art(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) art.setPixel(x, y, colours[random() % 8]);
  }
  return art;
}

// Enlarged by a whole factor both ways, every source dot becomes a block of
// dots of exactly its colour.
struct BlockCase {
  int width, height, interlace;
  ResizeMode mode;
  int blockWidth, blockLines;
  int cropX, cropY;  // the source dot at the output's top left
};

class BlockTest : public testing::TestWithParam<BlockCase> {};

TEST_P(BlockTest, EveryDotBecomesABlock) {
  const BlockCase& c = GetParam();
  const QImage art = PixelArt(c.width, c.height, 7);
  const ImportedBitmap imported = Import(EncodeWithQt(art, "png"), c.mode, c.interlace);
  ASSERT_EQ(imported.error, ImportError::kNone);
  const QImage picture = ImportedPicture(imported.file);
  const FittedSize fitted = FitToScreen(c.width, c.height, c.mode, c.interlace);
  ASSERT_EQ(picture.width(), fitted.width);
  ASSERT_EQ(picture.height(), fitted.lines);
  int wrong = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      wrong += picture.pixel(x, y) != art.pixel(c.cropX + x / c.blockWidth, c.cropY + y / c.blockLines);
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    WholeFactors, BlockTest,
    testing::Values(BlockCase{64, 53, 0, ResizeMode::kFit, 8, 4, 0, 0},     // 512 x 212
                    BlockCase{128, 106, 1, ResizeMode::kFit, 4, 4, 0, 0},   // 512 x 424
                    BlockCase{64, 106, 1, ResizeMode::kFit, 4, 4, 0, 0},    // 256 x 424
                    BlockCase{64, 64, 1, ResizeMode::kFill, 8, 8, 0, 5},    // centre 64 x 53
                    BlockCase{128, 53, 0, ResizeMode::kFill, 8, 4, 32, 0}));  // centre 64 x 53

// Shrinking averages the area each dot covers, in linear light: fine black
// and white checks become the grey of half the light (sRGB 188), where
// sampling would keep black or white and averaging the stored values would
// give 128. Not interlaced, a dot covers 2 x 4 pixels.
TEST(ShrinkTest, AveragesTheLightOfTheCoveredArea) {
  QImage checks(1024, 848, QImage::Format_RGB32);
  for (int y = 0; y < checks.height(); ++y) {
    for (int x = 0; x < checks.width(); ++x) checks.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  }
  const Bytes png = EncodeWithQt(checks, "png");
  for (const int interlace : {1, 0}) {
    SCOPED_TRACE(interlace);
    const ImportedBitmap imported = Import(png, ResizeMode::kFit, interlace);
    ASSERT_EQ(imported.error, ImportError::kNone);
    const QImage picture = ImportedPicture(imported.file);
    ASSERT_EQ(picture.width(), 512);
    ASSERT_EQ(picture.height(), interlace ? 424 : 212);
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) wrong += picture.pixel(x, y) != qRgb(188, 188, 188);
    }
    EXPECT_EQ(wrong, 0);
  }
}

// A picture that already has the fitted size comes through unchanged, every
// value of every channel. Not interlaced, a line is two rows of the picture:
// when the two are alike, the line has their colours exactly.
TEST(IdentityTest, APictureOfTheFittedSizeIsUnchanged) {
  QImage noise(512, 424, QImage::Format_RGB32);
  std::mt19937 random(3);
  for (int y = 0; y < noise.height(); y += 2) {
    for (int x = 0; x < noise.width(); ++x) {
      const QRgb colour = random() & 0xFFFFFF;
      noise.setPixel(x, y, colour);
      noise.setPixel(x, y + 1, colour);
    }
  }
  const Bytes bmp = MakeBmp(noise, BmpVariant::kBits24);
  const ImportedBitmap interlaced = Import(bmp, ResizeMode::kFit, 1);
  ASSERT_EQ(interlaced.error, ImportError::kNone);
  EXPECT_EQ(ImportedPicture(interlaced.file), noise.convertToFormat(QImage::Format_RGB32));

  const ImportedBitmap single = Import(bmp, ResizeMode::kFit, 0);
  ASSERT_EQ(single.error, ImportError::kNone);
  QImage everyOtherRow(512, 212, QImage::Format_RGB32);
  for (int y = 0; y < 212; ++y) {
    for (int x = 0; x < 512; ++x) everyOtherRow.setPixel(x, y, noise.pixel(x, 2 * y));
  }
  EXPECT_EQ(ImportedPicture(single.file), everyOtherRow);
}

}  // namespace
}  // namespace pixolo::test
