#include "outputs/page_image_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/image_converter.h"
#include "files/file_error.h"
#include "files/scratch_pool.h"
#include "tests/test_support.h"
#include "tests/support/write_output.h"

namespace pixolo {
namespace {

using test::ReadBytes;
using test::WriteBytes;

constexpr std::size_t kLine0 = 7;         // first picture byte
constexpr std::size_t kPaletteAt = 30343;  // video address 0x7680

// A converter whose IndexPlane, palette and settings the tests set by hand.
class PageImageWriterTest : public ::testing::Test, protected test::WriterFixture {
 protected:
  std::size_t LineByte(int line, int byte) const { return kLine0 + 128 * line + byte; }
  IndexPlane& Indices() { return test::ConverterPlanes::indexPlane(*converter); }
  void SetLevels(int entry, int r, int g, int b) {
    test::ConverterPlanes::palette(*converter)[entry].levels = {r, g, b};
  }
  FileError Write() { return WriterFixture::Write(kPageImageWriter, base).error; }
};

TEST_F(PageImageWriterTest, BlankPictureIsHeaderZerosAndBlackPalette) {
  ASSERT_EQ(Write(), FileError::kNone);
  for (const char* extension : {".S60", ".S61"}) {
    const std::vector<uint8_t> page = ReadBytes(base + extension);
    ASSERT_EQ(page.size(), 30351u) << extension;
    const std::vector<uint8_t> header(page.begin(), page.begin() + 7);
    EXPECT_EQ(header, (std::vector<uint8_t>{0xFE, 0x00, 0x00, 0x87, 0x76, 0x00, 0x00}));
    for (std::size_t i = 7; i < page.size(); ++i) ASSERT_EQ(page[i], 0) << extension << " @" << i;
  }
}

TEST_F(PageImageWriterTest, PacksFourDotsLeftmostHighest) {
  struct Case {
    uint8_t dots[4];
    uint8_t packed;
  };
  // Indices above 3 spill into the dot on their left; the sum is kept mod 256.
  const Case cases[] = {
      {{3, 2, 1, 0}, 0xE4}, {{1, 0, 0, 0}, 0x40}, {{0, 0, 0, 3}, 0x03},
      {{0, 5, 0, 0}, 0x50}, {{1, 1, 0, 0}, 0x50}, {{15, 15, 15, 15}, 0xFB},
      {{4, 0, 0, 0}, 0x00}, {{0, 0, 0, 15}, 0x0F},
  };
  for (std::size_t b = 0; b < std::size(cases); ++b) {
    for (int k = 0; k < 4; ++k) Indices()[0][4 * b + k] = cases[b].dots[k];
  }
  ASSERT_EQ(Write(), FileError::kNone);
  const std::vector<uint8_t> page = ReadBytes(base + ".S60");
  for (std::size_t b = 0; b < std::size(cases); ++b) {
    EXPECT_EQ(page[LineByte(0, static_cast<int>(b))], cases[b].packed) << "case " << b;
  }
}

TEST_F(PageImageWriterTest, InterlacedEvenRowsGoToS60AndOddRowsToS61) {
  Indices()[0][0] = 1;       // page 0 line 0 byte 0: 0x40
  Indices()[1][0] = 2;       // page 1 line 0 byte 0: 0x80
  Indices()[2][7] = 3;       // page 0 line 1 byte 1: 0x03
  Indices()[422][508] = 1;   // page 0 line 211 byte 127: 0x40
  Indices()[423][511] = 3;   // page 1 line 211 byte 127: 0x03
  ASSERT_EQ(Write(), FileError::kNone);
  const std::vector<uint8_t> even = ReadBytes(base + ".S60");
  const std::vector<uint8_t> odd = ReadBytes(base + ".S61");
  EXPECT_EQ(even[LineByte(0, 0)], 0x40);
  EXPECT_EQ(odd[LineByte(0, 0)], 0x80);
  EXPECT_EQ(even[LineByte(1, 1)], 0x03);
  EXPECT_EQ(odd[LineByte(1, 1)], 0x00);
  EXPECT_EQ(even[LineByte(211, 127)], 0x40);
  EXPECT_EQ(odd[LineByte(211, 127)], 0x03);
  EXPECT_EQ(LineByte(211, 127), 27142u);  // the last picture byte, before the 3,200 zeros
  EXPECT_EQ(even[27143], 0);
}

TEST_F(PageImageWriterTest, PaletteEntriesZeroToThreeInBothPages) {
  SetLevels(0, 7, 5, 3);
  SetLevels(1, 1, 2, 4);
  // Entries 2 and 3 stay black, as with two colours; entry 4 is not stored.
  SetLevels(4, 7, 7, 7);
  ASSERT_EQ(Write(), FileError::kNone);
  const std::vector<uint8_t> expected = {0x73, 0x05, 0x14, 0x02, 0, 0, 0, 0};
  for (const char* extension : {".S60", ".S61"}) {
    const std::vector<uint8_t> page = ReadBytes(base + extension);
    ASSERT_EQ(page.size(), 30351u);
    EXPECT_EQ(std::vector<uint8_t>(page.begin() + kPaletteAt, page.end()), expected) << extension;
  }
}

TEST_F(PageImageWriterTest, NotInterlacedWritesS60OnlyAndLeavesOldS61) {
  settings.interlace = false;
  // Without interlace every source line is doubled in the plane: rows 2l
  // and 2l + 1 hold source line l, which page 0 line l shows.
  Indices()[2][0] = 2;
  Indices()[3][0] = 2;
  const std::vector<uint8_t> old = {1, 2, 3};
  WriteBytes(base + ".S61", old);
  ASSERT_EQ(Write(), FileError::kNone);
  const std::vector<uint8_t> page = ReadBytes(base + ".S60");
  ASSERT_EQ(page.size(), 30351u);
  EXPECT_EQ(page[LineByte(1, 0)], 0x80);
  EXPECT_EQ(ReadBytes(base + ".S61"), old);
}

TEST_F(PageImageWriterTest, ReplacesLongerFileWithUpperCaseExtension) {
  WriteBytes(base + ".S60", std::vector<uint8_t>(40000, 0xAA));
  ASSERT_EQ(Write(), FileError::kNone);
  EXPECT_EQ(ReadBytes(base + ".S60").size(), 30351u);
  EXPECT_FALSE(std::filesystem::exists(base + ".s60"));
}

}  // namespace
}  // namespace pixolo
