// Method E: its palette, its error diffusion (the fast form against the
// plain one) and the same bytes from every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/error_diffusion.h"
#include "engine/image_converter.h"
#include "engine/reference/error_diffusion.h"
#include "tests/support/pictures.h"

namespace pixolo {
namespace {

ConversionSettings MethodE(int32_t colours, bool diffuse = true) {
  ConversionSettings s;
  s.paletteMode = PaletteMode::kE;
  s.colourCount = colours;
  s.colourZeroBlack = false;
  s.intermediateColours = diffuse;
  return s;
}

// Converts the bitmap file `bytes` and returns the converter.
std::unique_ptr<ImageConverter> Converted(const std::vector<uint8_t>& bytes, const ConversionSettings& s) {
  auto converter = std::make_unique<ImageConverter>();
  const SourceFile source{{}, bytes.data(), static_cast<int32_t>(bytes.size())};
  EXPECT_TRUE(converter->Convert(source, s).ok());
  return converter;
}

// A bitmap file of one flat colour.
std::vector<uint8_t> Flat(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> file = test::MakePicture(test::PictureKind::kFlatColours, width, height, 1);
  for (std::size_t i = 54; i + 2 < file.size(); i += 3) {
    file[i] = b;
    file[i + 1] = g;
    file[i + 2] = r;
  }
  return file;
}

int32_t CubeOf(const PaletteEntry& e) { return e.levels[0] * 64 + e.levels[1] * 8 + e.levels[2]; }

TEST(MethodETest, FastDiffusionGivesThePlainFormsIndices) {
  struct Case {
    test::PictureKind kind;
    int32_t colours;
    bool diffuse;
    bool interlace;
  };
  const Case cases[] = {
      {test::PictureKind::kPhoto, 16, true, true},   {test::PictureKind::kPhoto, 4, true, false},
      {test::PictureKind::kPhoto, 2, true, true},    {test::PictureKind::kNoise, 7, true, true},
      {test::PictureKind::kGradient, 16, false, true}, {test::PictureKind::kFlatColours, 3, true, true},
  };
  for (const Case& c : cases) {
    const auto bytes = test::MakePicture(c.kind, 200, c.interlace ? 300 : 150, 5);
    ConversionSettings s = MethodE(c.colours, c.diffuse);
    s.interlace = c.interlace;
    const auto converter = Converted(bytes, s);
    const ErrorDiffusionInput input{converter->workGrid(), converter->palette(), c.colours, c.diffuse, c.interlace,
                                    {converter->width(), converter->height()}};
    auto space = std::make_unique<ErrorDiffusionSpace>();
    auto plain = std::make_unique<OwnedIndexPlane>();
    reference::DiffuseErrors(input, *space, plain->plane);
    EXPECT_EQ(std::memcmp(plain->plane, converter->indexPlane(), sizeof(IndexPlane)), 0)
        << "colours " << c.colours << " diffuse " << c.diffuse << " interlace " << c.interlace;
    // The fast form run on its own, on the same space, gives the same rows.
    auto fast = std::make_unique<OwnedIndexPlane>();
    std::memcpy(fast->plane, plain->plane, sizeof(IndexPlane));
    const int32_t rows = c.interlace ? converter->height() : 2 * converter->height();
    for (int32_t y = 0; y < rows; ++y) std::fill_n(fast->plane[y], converter->width(), uint8_t{255});
    DiffuseErrors(input, *space, fast->plane);
    EXPECT_EQ(std::memcmp(plain->plane, fast->plane, sizeof(IndexPlane)), 0)
        << "fast form, colours " << c.colours << " diffuse " << c.diffuse << " interlace " << c.interlace;
  }
}

// A flat grey with a black and white palette: the share of white dots shows
// the grey's light, in linear light (sRGB 188 is 50 % light, not 74 %).
TEST(MethodETest, DiffusionKeepsTheLightOfAFlatGrey) {
  ConversionSettings s = MethodE(2);
  s.colourZeroBlack = true;
  s.forceWhite = true;
  const auto converter = Converted(Flat(128, 128, 188, 188, 188), s);
  ASSERT_EQ(CubeOf(converter->palette()[0]), 0);
  ASSERT_EQ(CubeOf(converter->palette()[1]), 511);
  int32_t white = 0;
  for (int32_t y = 0; y < 128; ++y) {
    for (int32_t x = 0; x < 128; ++x) white += converter->indexPlane()[y][x];
  }
  EXPECT_NEAR(white / (128.0 * 128.0), 0.50, 0.01);
}

TEST(MethodETest, PaletteTakesThePicturesColoursAndItsConstraints) {
  // Left half red, right half blue.
  std::vector<uint8_t> bytes = Flat(64, 32, 255, 0, 0);
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 32; x < 64; ++x) {
      uint8_t* dot = &bytes[54 + (y * 64 + x) * 3];
      dot[0] = 255;
      dot[1] = 0;
      dot[2] = 0;
    }
  }
  const auto two = Converted(bytes, MethodE(2));
  const int32_t red = 7 * 64, blue = 7;
  std::vector<int32_t> found = {CubeOf(two->palette()[0]), CubeOf(two->palette()[1])};
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<int32_t>{blue, red}));
  for (int32_t e = 2; e < kPaletteEntries; ++e) EXPECT_EQ(CubeOf(two->palette()[static_cast<std::size_t>(e)]), 0);

  ConversionSettings s = MethodE(3);
  s.colourZeroBlack = true;
  s.forceWhite = true;
  const auto constrained = Converted(bytes, s);
  EXPECT_EQ(CubeOf(constrained->palette()[0]), 0);
  int32_t whites = 0;
  for (int32_t e = 0; e < 3; ++e) whites += CubeOf(constrained->palette()[static_cast<std::size_t>(e)]) == 511;
  EXPECT_EQ(whites, 1);
}

// The same picture gives the same bytes again, on another converter and on
// several threads at once.
TEST(MethodETest, SameBytesOnEveryRunAndThread) {
  const auto bytes = test::MakePicture(test::PictureKind::kPhoto, 512, 424, 9);
  for (const int32_t colours : {4, 16}) {
    const auto first = Converted(bytes, MethodE(colours));
    const auto again = Converted(bytes, MethodE(colours));
    std::vector<std::unique_ptr<ImageConverter>> threaded(2);
    std::vector<std::thread> threads;
    for (auto& c : threaded) {
      threads.emplace_back([&c, &bytes, colours] { c = Converted(bytes, MethodE(colours)); });
    }
    for (auto& t : threads) t.join();
    for (const ImageConverter* other : {again.get(), threaded[0].get(), threaded[1].get()}) {
      EXPECT_EQ(std::memcmp(first->indexPlane(), other->indexPlane(), sizeof(IndexPlane)), 0);
      for (int32_t e = 0; e < kPaletteEntries; ++e) {
        EXPECT_EQ(CubeOf(first->palette()[static_cast<std::size_t>(e)]), CubeOf(other->palette()[static_cast<std::size_t>(e)]));
      }
      EXPECT_EQ(first->previewBitmap(), other->previewBitmap());
    }
  }
}

}  // namespace
}  // namespace pixolo
