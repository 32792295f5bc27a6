#include "outputs/graphic6_page_image_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/image_converter.h"
#include "files/staged_files.h"
#include "tests/test_support.h"
#include "tests/support/write_output.h"

namespace pixolo {
namespace {

using test::ReadBytes;
using test::WriteBytes;

constexpr std::size_t kLine0 = 7;              // first picture byte
constexpr std::size_t kZerosAt = 7 + 0xD400;   // after the 212 lines
constexpr std::size_t kPaletteAt = 7 + 0xFA80;  // 64,135

std::size_t LineByte(int line, int byte) { return kLine0 + 256 * line + byte; }

// An IndexPlane and a palette set by hand, as a conversion would leave them.
struct Conversion {
  IndexPlane plane{};
  Palette palette{};
};

class Graphic6PageImageTest : public ::testing::Test {
 protected:
  Graphic6PageImage Fill(int page, int32_t colourCount = 16) {
    Graphic6PageImage image;
    image.fill(0xAA);  // every byte must be written
    FillGraphic6PageImage(c->plane, c->palette, colourCount, page, image);
    return image;
  }

  std::unique_ptr<Conversion> c = std::make_unique<Conversion>();
};

TEST_F(Graphic6PageImageTest, HeaderZerosAndTwoDotsAByteLeftDotHigh) {
  struct Dot {
    int column;
    uint8_t index;
  };
  const Dot dots[] = {{0, 3}, {1, 10}, {2, 15}, {5, 1}, {300, 7}, {301, 8}, {510, 12}, {511, 5}};
  for (const Dot& d : dots) c->plane[0][d.column] = d.index;
  const Graphic6PageImage image = Fill(0);

  EXPECT_EQ(image.size(), 64167u);
  EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 7),
            (std::vector<uint8_t>{0xFE, 0x00, 0x00, 0x9F, 0xFA, 0x00, 0x00}));
  struct Packed {
    int byte;
    uint8_t value;
  };
  const Packed packed[] = {{0, 0x3A}, {1, 0xF0}, {2, 0x01}, {150, 0x78}, {255, 0xC5}};
  std::vector<uint8_t> line0(256, 0);
  for (const Packed& p : packed) line0[static_cast<std::size_t>(p.byte)] = p.value;
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + kLine0, image.begin() + kLine0 + 256), line0);
  // Every other byte, from line 1 to the end of the palette, is zero: the
  // palette is all black.
  for (std::size_t i = LineByte(1, 0); i < image.size(); ++i) ASSERT_EQ(image[i], 0) << "@" << i;
}

TEST_F(Graphic6PageImageTest, PageZeroHoldsTheEvenRowsAndPageOneTheOdd) {
  c->plane[0][0] = 1;
  c->plane[1][0] = 2;
  c->plane[2][3] = 3;
  c->plane[3][3] = 4;
  c->plane[422][511] = 5;
  c->plane[423][511] = 6;
  const Graphic6PageImage even = Fill(0);
  const Graphic6PageImage odd = Fill(1);
  struct Case {
    std::size_t at;
    uint8_t even, odd;
  };
  const Case cases[] = {
      {LineByte(0, 0), 0x10, 0x20},
      {LineByte(1, 1), 0x03, 0x04},
      {LineByte(211, 255), 0x05, 0x06},
      {kZerosAt - 1, 0x05, 0x06},  // the last picture byte
      {kZerosAt, 0, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(even[k.at], k.even) << "@" << k.at;
    EXPECT_EQ(odd[k.at], k.odd) << "@" << k.at;
  }
}

TEST_F(Graphic6PageImageTest, PaletteEntriesFromTheColourCountOnAreBlack) {
  // Every entry has a colour, even those the count leaves out.
  for (int k = 0; k < 16; ++k) c->palette[k].levels = {7, 5, k % 8};
  c->palette[1].levels = {1, 2, 4};
  for (const int32_t count : {5, 16}) {
    const Graphic6PageImage image = Fill(0, count);
    for (int k = 0; k < 16; ++k) {
      const std::size_t at = kPaletteAt + 2 * static_cast<std::size_t>(k);
      const uint8_t first = k >= count ? 0 : k == 1 ? 0x14 : static_cast<uint8_t>(0x70 + k % 8);
      const uint8_t second = k >= count ? 0 : k == 1 ? 0x02 : 0x05;
      EXPECT_EQ(image[at], first) << "count " << count << " entry " << k;
      EXPECT_EQ(image[at + 1], second) << "count " << count << " entry " << k;
    }
  }
}

// The writer, through a converter whose results the test sets by hand.
class Graphic6PageImageWriterTest : public ::testing::Test, protected test::WriterFixture {};

TEST_F(Graphic6PageImageWriterTest, WritesS70AndInterlacedS71AboveFourColours) {
  test::ConverterPlanes::indexPlane(*converter)[0][0] = 9;
  test::ConverterPlanes::indexPlane(*converter)[1][0] = 11;
  const std::vector<uint8_t> old = {1, 2, 3};
  struct Case {
    int32_t colourCount, interlace;
    bool even, odd;  // whether .S70 and .S71 are written
  };
  const Case cases[] = {{6, 1, true, true}, {16, 0, true, false}, {4, 1, false, false},
                        {2, 0, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.colourCount << " colours, interlace " << k.interlace);
    WriteBytes(base + ".S70", old);
    WriteBytes(base + ".S71", old);
    settings.colourCount = k.colourCount;
    settings.interlace = k.interlace;
    ASSERT_TRUE(Write(kGraphic6PageImageWriter, base).ok());
    const std::vector<uint8_t> even = ReadBytes(base + ".S70");
    const std::vector<uint8_t> odd = ReadBytes(base + ".S71");
    if (k.even) {
      ASSERT_EQ(even.size(), 64167u);
      EXPECT_EQ(even[kLine0], 0x90);
    } else {
      EXPECT_EQ(even, old);  // left from before, untouched
    }
    if (k.odd) {
      ASSERT_EQ(odd.size(), 64167u);
      EXPECT_EQ(odd[kLine0], 0xB0);
    } else {
      EXPECT_EQ(odd, old);
    }
  }
}

TEST_F(Graphic6PageImageWriterTest, OddPageThatCannotBeStagedIsReported) {
  test::ConverterPlanes::settings(*converter).colourCount = 16;
  // A folder of the page's name cannot be replaced by a file, even as root.
  std::filesystem::create_directory(base + ".S71");
  StagedFiles staged;
  const WriteResult result = kGraphic6PageImageWriter.Stage(*converter, base, staged);
  EXPECT_EQ(result.error, FileError::kCannotCreate);
  EXPECT_EQ(result.path, base + ".S71");
  staged.Discard();
  EXPECT_EQ(test::NamesIn(dir.path()), std::vector<std::string>{"cat.S71"});
}

}  // namespace
}  // namespace pixolo
