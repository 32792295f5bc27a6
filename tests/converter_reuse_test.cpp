// A converter that has converted other pictures, or been refused one, gives
// for the next picture exactly what a new converter gives: every plane and
// table the outputs and the preview read, byte for byte, beyond the picture
// too. Each conversion clears only what the one before it wrote, so a
// picture larger than the next, taller without interlace (whose index plane
// and preview hold two display rows per picture row), or tiled to a height
// that is not a whole number of tiles, would leave traces here.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/image_converter.h"
#include "files/scratch_pool.h"
#include "tests/support/pictures.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

struct Picture {
  int32_t width;
  int32_t height;
  bool interlace;
  bool tiles;
};

constexpr Picture kRefused = {4, 4, true, false};  // under 8 dots: refused after the read

// Cases are named by their position; the failure message names the case.
struct ReuseCase {
  const char* what;
  std::vector<Picture> before;  // converted first, in order
  Picture next;
};

// A converter of its own, converting one picture file after another.
class Converter {
 public:
  explicit Converter(const test::TempDir& dir) : dir_(dir) {}

  ConversionResult Convert(const Picture& picture) {
    std::string name = std::to_string(serial_++);
    name += ".bmp";
    const std::string path = dir_.File(name);
    test::WritePicture(path, test::PictureKind::kPhoto, picture.width, picture.height, 11);
    ConversionSettings settings;
    settings.interlace = picture.interlace;
    settings.tiles = picture.tiles;
    settings.intermediateColours = true;
    settings.colourCount = 16;
    const ConversionResult result = converter_->Convert(path, settings, pool_);
    pool_.Release();
    return result;
  }

  const ImageConverter& operator*() const { return *converter_; }

 private:
  const test::TempDir& dir_;
  int serial_ = 0;
  ScratchPool pool_;
  std::unique_ptr<ImageConverter> converter_ = std::make_unique<ImageConverter>();
};

template <typename Plane>
bool Same(const Plane& a, const Plane& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void PrintTo(const ReuseCase& c, std::ostream* os) { *os << c.what; }

class ConverterReuse : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(ConverterReuse, GivesWhatANewConverterGives) {
  const ReuseCase& c = GetParam();
  SCOPED_TRACE(c.what);
  test::TempDir dir;
  Converter used(dir);
  for (const Picture& picture : c.before) (void)used.Convert(picture);
  const ConversionResult result = used.Convert(c.next);
  Converter fresh(dir);
  ASSERT_EQ(fresh.Convert(c.next), result);

  EXPECT_EQ((*used).width(), (*fresh).width());
  EXPECT_EQ((*used).height(), (*fresh).height());
  EXPECT_TRUE(Same((*used).workGrid(), (*fresh).workGrid())) << "work grid";
  EXPECT_TRUE(Same((*used).indexPlane(), (*fresh).indexPlane())) << "index plane";
  EXPECT_TRUE(Same((*used).tilePlane(), (*fresh).tilePlane())) << "tile plane";
  EXPECT_TRUE((*used).previewBitmap() == (*fresh).previewBitmap()) << "preview";
  EXPECT_TRUE((*used).checkBitmap() == (*fresh).checkBitmap()) << "check bitmap";
  if (result.ok()) {
    // The carry weights are rebuilt over the picture alone, and read there.
    for (int32_t y = 0; y < c.next.height; ++y) {
      ASSERT_EQ(std::memcmp((*used).carryWeightPlane()[y], (*fresh).carryWeightPlane()[y],
                            sizeof(int32_t) * static_cast<std::size_t>(c.next.width)),
                0)
          << "carry weights, row " << y;
    }
    EXPECT_TRUE(Same((*used).histogram(), (*fresh).histogram())) << "histogram";
    for (int i = 0; i < kPaletteEntries; ++i) {
      EXPECT_EQ((*used).palette()[i].levels, (*fresh).palette()[i].levels) << "palette entry " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConverterReuse,
    ::testing::Values(
        ReuseCase{"full size, then small", {{512, 424, true, true}}, {8, 8, true, false}},
        ReuseCase{"without interlace, then a lower one", {{512, 212, false, true}}, {100, 9, false, true}},
        ReuseCase{"tiled to an odd height, then lower", {{96, 13, true, true}, {64, 11, true, true}},
                  {32, 8, true, true}},
        ReuseCase{"without interlace, then with it", {{256, 200, false, false}}, {200, 10, true, false}},
        ReuseCase{"with interlace, then without it", {{512, 424, true, false}}, {128, 100, false, true}},
        ReuseCase{"full size, then refused", {{512, 424, true, true}}, kRefused},
        ReuseCase{"refused, then small", {{512, 424, true, true}, kRefused}, {16, 8, false, false}},
        ReuseCase{"the same size again", {{512, 424, true, true}}, {512, 424, true, true}}));

}  // namespace
}  // namespace pixolo
