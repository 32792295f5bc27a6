#include <gtest/gtest.h>

#include <memory>

#include "engine/image_converter.h"
#include "engine/tile_fill.h"
#include "files/file_error.h"
#include "files/scratch_pool.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

using test::BmpHeader;
using test::MakeBmp;
using test::Rgb;

Rgb Grey(int, int) { return {128, 128, 128}; }

class SourceLoaderTest : public ::testing::Test, protected test::ConverterFixture {
 protected:
  ConversionResult Load(const std::vector<uint8_t>& bytes, const std::string& name = "pic.bmp") {
    const std::string path = dir.File(name);
    test::WriteBytes(path, bytes);
    entry = path;
    const ConversionResult result = Convert();
    pool.Release();
    return result;
  }

  test::TempDir dir;
};

// Cases are named by their position; the failure message names the case.
struct AcceptanceCase {
  const char* what;
  BmpHeader header;
  bool interlace;
  LoadError error;  // kNone when the picture is accepted
};

BmpHeader Header(int32_t w, int32_t h, uint16_t bpp = 24, uint32_t compression = 0) {
  BmpHeader header;
  header.width = w;
  header.height = h;
  header.bitsPerPixel = bpp;
  header.compression = compression;
  return header;
}

class AcceptanceRules : public SourceLoaderTest,
                        public ::testing::WithParamInterface<AcceptanceCase> {};

TEST_P(AcceptanceRules, FirstFailingRuleDecidesTheMessage) {
  const AcceptanceCase& c = GetParam();
  settings.interlace = c.interlace;
  std::vector<uint8_t> bytes = MakeBmp(c.header, Grey);
  EXPECT_EQ(Load(bytes), c.error) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    SourceLoader, AcceptanceRules,
    ::testing::Values(
        AcceptanceCase{"513 wide", Header(513, 100), true, LoadError::kWidthNotMultipleOf4},
        AcceptanceCase{"-3 wide", Header(-3, 100), true, LoadError::kWidthNotMultipleOf4},
        AcceptanceCase{"516 wide", Header(516, 100), true, LoadError::kWidthOver512},
        AcceptanceCase{"512 x 300 not interlaced", Header(512, 300), false, LoadError::kHeightOver212},
        AcceptanceCase{"512 x 300 interlaced", Header(512, 300), true, LoadError::kNone},
        AcceptanceCase{"512 x 212 not interlaced", Header(512, 212), false, LoadError::kNone},
        AcceptanceCase{"512 x 425 interlaced", Header(512, 425), true, LoadError::kHeightOver424},
        AcceptanceCase{"512 x 425 not interlaced", Header(512, 425), false, LoadError::kHeightOver212},
        AcceptanceCase{"512 x 424 interlaced", Header(512, 424), true, LoadError::kNone},
        AcceptanceCase{"4 x 100", Header(4, 100), true, LoadError::kTooSmall},
        AcceptanceCase{"100 x 4", Header(100, 4), true, LoadError::kTooSmall},
        AcceptanceCase{"-8 wide", Header(-8, 100), true, LoadError::kTooSmall},
        AcceptanceCase{"8 x 8", Header(8, 8), true, LoadError::kNone},
        AcceptanceCase{"top-down", Header(8, -8), true, LoadError::kTooSmall},
        AcceptanceCase{"8-bit", Header(8, 8, 8), true, LoadError::kUnsupportedFormat},
        AcceptanceCase{"compressed", Header(8, 8, 24, 1), true, LoadError::kUnsupportedFormat},
        AcceptanceCase{"300 x 500 8-bit, not interlaced", Header(300, 500, 8), false,
                       LoadError::kHeightOver212}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(SourceLoaderTest, FileCutShortByOneByteIsRefused) {
  std::vector<uint8_t> bytes = MakeBmp(16, 8, Grey);
  bytes.pop_back();
  EXPECT_EQ(Load(bytes), LoadError::kUnsupportedFormat);
  bytes.push_back(0);
  EXPECT_EQ(Load(bytes), LoadError::kNone);
}

TEST_F(SourceLoaderTest, DataOffsetMustLeaveRoomForEveryRow) {
  // An 8 x 8 file is 54 + 192 = 246 bytes long.
  const struct {
    uint32_t offset;
    LoadError error;
  } cases[] = {{54, LoadError::kNone},
               {55, LoadError::kUnsupportedFormat},
               {246, LoadError::kUnsupportedFormat},
               {100000, LoadError::kUnsupportedFormat},
               {0x80000000u, LoadError::kUnsupportedFormat},
               {0xFFFFFFF0u, LoadError::kUnsupportedFormat}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = MakeBmp(8, 8, Grey);
    test::PutUint32(bytes, 10, c.offset);
    EXPECT_EQ(Load(bytes), c.error) << "offset " << c.offset;
  }
}

// A file of 1 to 53 bytes cannot hold the header: it is refused before any
// field is read or copied, so the bitmap headers stay blank; 54 bytes hold a
// header but no pixels. An empty file gets no block: a request for 0 bytes
// releases the pool instead.
TEST_F(SourceLoaderTest, FilesTooShortForAHeaderAreRefusedBeforeTheyAreRead) {
  const std::vector<uint8_t> whole = MakeBmp(8, 8, Grey);
  for (std::size_t size = 1; size <= 54; ++size) {
    SCOPED_TRACE(size);
    ASSERT_EQ(Load({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)}),
              LoadError::kUnsupportedFormat);
    EXPECT_EQ(converter->width(), 0);
    for (int i = 0; i < kBitmapHeaderSize; ++i) {
      ASSERT_EQ(converter->previewBitmap()[i], 0) << "byte " << i;
      ASSERT_EQ(converter->checkBitmap()[i], 0) << "byte " << i;
    }
  }

  test::WriteBytes(dir.File("empty.bmp"), {});
  entry = dir.File("empty.bmp");
  ASSERT_NE(pool(16), nullptr);
  EXPECT_EQ(Convert(), FileError::kNoMemory);
  EXPECT_EQ(pool.count(), 0);
}

TEST_F(SourceLoaderTest, LongInformationHeaderIsAcceptedAndItsSizeFieldKept) {
  BmpHeader header = Header(12, 10);
  header.infoHeaderSize = 124;  // data right after: offset 138
  EXPECT_EQ(Load(MakeBmp(header, Grey)), LoadError::kNone);
  EXPECT_EQ(converter->width(), 12);
  EXPECT_EQ(converter->height(), 10);
  EXPECT_EQ(converter->workGrid()[9][11][kGreen], 128);
  const std::vector<uint8_t> check(converter->checkBitmap().begin(),
                                   converter->checkBitmap().begin() + kBitmapHeaderSize);
  EXPECT_EQ(test::GetUint32(check, 14), 124u);
  EXPECT_EQ(test::GetUint32(check, 10), 54u);
}

struct ExtensionCase {
  const char* entry;   // what the file list holds, relative to the folder
  bool passes;         // whether the extension rule lets it through
};

class ExtensionRule : public SourceLoaderTest,
                      public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(ExtensionRule, LastFourBytesMustReadDotBmp) {
  // Files exist under every name the cases use, so a passing extension ends
  // in a successful load and a failing one in the extension message.
  for (const char* name : {"PIC.BMP", "pic.bmp", "pic.bmp.txt", "bmp", "pic.Bmp"}) {
    test::WriteBytes(dir.File(name), MakeBmp(8, 8, Grey));
  }
  const ExtensionCase& c = GetParam();
  entry = c.entry[0] ? dir.File(c.entry) : std::string();
  EXPECT_EQ(Convert(), c.passes ? LoadError::kNone : LoadError::kNotBmp)
      << '"' << c.entry << '"';
}

INSTANTIATE_TEST_SUITE_P(SourceLoader, ExtensionRule,
                         ::testing::Values(ExtensionCase{"PIC.BMP", true},
                                           ExtensionCase{"pic.Bmp", true},
                                           ExtensionCase{"pic.bmp ", true},
                                           ExtensionCase{"pic.bmp\t\r\n\v\f", true},
                                           ExtensionCase{"pic.bmp.txt", false},
                                           ExtensionCase{"bmp", false},
                                           ExtensionCase{"", false}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(SourceLoaderTest, ThreeLetterPathIsComparedWhole) {
  entry = "bmp";
  EXPECT_EQ(Convert(), LoadError::kNotBmp);
  EXPECT_EQ(pool.count(), 0) << "nothing is read when the extension is wrong";
}

TEST_F(SourceLoaderTest, AnEmptyEntryIsNotABitmap) {
  EXPECT_EQ(Convert(), LoadError::kNotBmp);
}

TEST_F(SourceLoaderTest, ReaderMessagesPassThrough) {
  entry = dir.File("missing.bmp");
  EXPECT_EQ(Convert(), FileError::kNotFound);
  entry = dir.File("no-such-folder/pic.bmp");
  EXPECT_EQ(Convert(), FileError::kCannotOpen);
}

TEST_F(SourceLoaderTest, RowsAreUnpackedBottomUpIntoRedGreenBlue) {
  // Stored rows: the last one in the file is the picture's top row.
  std::vector<uint8_t> bytes = MakeBmp(8, 9, [](int x, int y) {
    return Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x + y)};
  });
  const std::size_t lastStoredRow = 54 + 8 * 3 * 8;
  bytes[lastStoredRow] = 10;
  bytes[lastStoredRow + 1] = 20;
  bytes[lastStoredRow + 2] = 30;
  ASSERT_EQ(Load(bytes), LoadError::kNone);
  EXPECT_EQ(converter->workGrid()[0][0][kRed], 30);
  EXPECT_EQ(converter->workGrid()[0][0][kGreen], 20);
  EXPECT_EQ(converter->workGrid()[0][0][kBlue], 10);
  // The first stored row is the bottom row.
  EXPECT_EQ(converter->workGrid()[8][5][kRed], 5);
  EXPECT_EQ(converter->workGrid()[8][5][kGreen], 8);
  EXPECT_EQ(converter->workGrid()[8][5][kBlue], 13);
  // Outside the picture everything stays zero.
  EXPECT_EQ(converter->workGrid()[9][0][kRed], 0);
  EXPECT_EQ(converter->workGrid()[0][8][kGreen], 0);
}

TEST_F(SourceLoaderTest, HeaderCopiesOfAHundredBySixtyPicture) {
  std::vector<uint8_t> bytes = MakeBmp(100, 60, Grey);
  ASSERT_EQ(Load(bytes), LoadError::kNone);
  const std::vector<uint8_t> check(converter->checkBitmap().begin(),
                                   converter->checkBitmap().begin() + kBitmapHeaderSize);
  const std::vector<uint8_t> preview(converter->previewBitmap().begin(),
                                     converter->previewBitmap().begin() + kBitmapHeaderSize);
  EXPECT_EQ(test::GetUint32(check, 18), 100u);
  EXPECT_EQ(test::GetUint32(check, 22), 60u);
  EXPECT_EQ(test::GetUint32(check, 10), 54u);
  EXPECT_EQ(test::GetUint32(preview, 18), 512u);
  EXPECT_EQ(test::GetUint32(preview, 22), 424u);
  // Everything else is the source's own header.
  for (std::size_t i = 0; i < 54; ++i) {
    if (i < 10 || (i >= 14 && i < 18) || i >= 26) {
      EXPECT_EQ(check[i], bytes[i]) << "check bitmap byte " << i;
      EXPECT_EQ(preview[i], bytes[i]) << "preview byte " << i;
    }
  }
  EXPECT_EQ(test::GetUint32(preview, 10), 54u) << "the source's data offset";
}

TEST_F(SourceLoaderTest, FailedConversionLeavesThePlanesClear) {
  ASSERT_EQ(Load(MakeBmp(512, 424, [](int, int) { return Rgb{200, 100, 50}; })), LoadError::kNone);
  EXPECT_EQ(Load(MakeBmp(513, 8, Grey)), LoadError::kWidthNotMultipleOf4);
  EXPECT_EQ(converter->workGrid()[100][100][kRed], 0);
  EXPECT_EQ(converter->previewBitmap()[0], 0);
  EXPECT_EQ(converter->checkBitmap()[0], 0);
}

TEST_F(SourceLoaderTest, SmallPictureAfterALargeOneSeesNothingOfIt) {
  ASSERT_EQ(Load(MakeBmp(512, 424, [](int, int) { return Rgb{200, 100, 50}; })), LoadError::kNone);
  ASSERT_EQ(Load(MakeBmp(8, 8, Grey)), LoadError::kNone);
  EXPECT_EQ(converter->workGrid()[0][0][kRed], 128);
  EXPECT_EQ(converter->workGrid()[0][8][kRed], 0);
  EXPECT_EQ(converter->workGrid()[8][0][kRed], 0);
  EXPECT_EQ(converter->workGrid()[423][511][kBlue], 0);
}

TEST_F(SourceLoaderTest, SourceBlockStaysInThePoolForTheCaller) {
  const std::string path = dir.File("pic.bmp");
  test::WriteBytes(path, MakeBmp(8, 8, Grey));
  entry = path;
  ASSERT_EQ(Convert(), LoadError::kNone);
  EXPECT_EQ(pool.count(), 1);
  pool.Release();
  EXPECT_EQ(pool.count(), 0);
}

TEST(PairThreshold, FollowsTheColourCount) {
  const int32_t expected[] = {255, 209, 181, 161, 147, 136, 127, 120,
                              114, 109, 104, 100, 96,  93,  90};
  for (int32_t count = 2; count <= 16; ++count) {
    EXPECT_EQ(PairThresholdFor(count), expected[count - 2]) << count;
  }
}

TEST_F(SourceLoaderTest, ConvertComputesThePairThresholdEvenForARejectedFile) {
  settings.colourCount = 8;
  entry = "not-a-bitmap.txt";
  EXPECT_EQ(Convert(), LoadError::kNotBmp);
  EXPECT_EQ(converter->pairThreshold(), 127);
}

}  // namespace
}  // namespace pixolo
