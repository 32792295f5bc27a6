// The loader of the decoding module, in a program without Qt: Qt comes into
// the process only with the first import, and the module's result is the
// decoder's.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "import/picture_import.h"
#include "tests/support/scratch_files.h"

namespace pixolo {
namespace {

bool QtIsLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libQt6Gui") != std::string::npos) return true;
  }
  return false;
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A 16-bit bitmap (a format the converter's own loader refuses) of w x h
// dots, every dot the same 5-bit levels.
std::vector<uint8_t> SixteenBitBitmap(int w, int h, uint32_t red, uint32_t green, uint32_t blue) {
  const uint32_t rowBytes = (static_cast<uint32_t>(w) * 2 + 3) & ~3u;
  std::vector<uint8_t> out = {'B', 'M'};
  Put32(out, 54 + rowBytes * static_cast<uint32_t>(h));
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(w));
  Put32(out, static_cast<uint32_t>(h));
  Put32(out, 1 | 16u << 16);  // planes, bits per pixel
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  const uint32_t dot = red << 10 | green << 5 | blue;
  for (int y = 0; y < h; ++y) {
    for (uint32_t b = 0; b < rowBytes; b += 2) {
      out.push_back(static_cast<uint8_t>(dot));
      out.push_back(static_cast<uint8_t>(dot >> 8));
    }
  }
  return out;
}

// Imports `bytes` as a picture file.
ImportedBitmap Import(const std::vector<uint8_t>& bytes, ResizeMode mode, int32_t interlace) {
  test::TempDir dir;
  test::WriteBytes(dir.File("picture"), bytes);
  ImportBudget budget;
  return ImportPictureFile(dir.File("picture"), mode, interlace, budget);
}

TEST(ImportLoaderTest, LoadsQtOnlyWhenAPictureIsImported) {
  EXPECT_FALSE(QtIsLoaded());
  const std::vector<uint8_t> file = SixteenBitBitmap(100, 100, 31, 0, 0);
  const ImportedBitmap imported = Import(file, ResizeMode::kFit, 0);
  EXPECT_TRUE(QtIsLoaded());
  ASSERT_EQ(imported.error, ImportError::kNone);
  ASSERT_EQ(imported.file.size(), 54u + 424u * 212u * 3u);  // a square: 424 dots x 212 lines
  // Bottom-up blue, green, red: the first dot is red (5-bit 31 is read as 248).
  EXPECT_EQ(imported.file[54], 0);
  EXPECT_EQ(imported.file[55], 0);
  EXPECT_GE(imported.file[56], 248);
}

TEST(ImportLoaderTest, PassesTheRefusalsOn) {
  const std::string text = "not a picture";
  ImportedBitmap imported = Import(std::vector<uint8_t>(text.begin(), text.end()), ResizeMode::kFill, 1);
  EXPECT_EQ(imported.error, ImportError::kUnreadable);
  EXPECT_TRUE(imported.file.empty());

  std::vector<uint8_t> huge = SixteenBitBitmap(8, 8, 0, 0, 0);
  huge[18] = huge[19] = huge[20] = 0;  // width 0x40000000: the rows are not in the file
  huge[21] = 0x40;
  imported = Import(huge, ResizeMode::kFit, 1);
  EXPECT_EQ(imported.error, ImportError::kUnreadable);
}

void PutBig32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A PNG of the chunks given, each with its correct checksum: damage that
// only a PNG decoder sees.
std::vector<uint8_t> Png(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const auto& [type, data] : chunks) {
    PutBig32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> typed(type.begin(), type.end());
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBig32(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
  }
  return out;
}

std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType) {
  std::vector<uint8_t> header;
  PutBig32(header, width);
  PutBig32(header, height);
  header.insert(header.end(), {depth, colourType, 0, 0, 0});
  return header;
}

// A damaged file is reported by its message alone: neither Qt nor the
// libraries below it (libtiff, libpng) write to the terminal.
TEST(ImportLoaderTest, WritesNothingOnStandardError) {
  // A TIFF whose first directory lies past the end of the file.
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0};
  Put32(tiff, 32008);
  tiff.resize(100, 0);
  // Picture data that is no deflate stream.
  const std::vector<uint8_t> scrambled = {0x78, 0x9C, 0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  const std::vector<uint8_t> cases[] = {
      tiff,
      Png({{"IHDR", PngHeader(16, 16, 8, 2)}, {"IDAT", scrambled}, {"IEND", {}}}),
      // A bit depth that RGB pictures do not have.
      Png({{"IHDR", PngHeader(16, 16, 3, 2)}, {"IDAT", scrambled}, {"IEND", {}}}),
  };
  for (const std::vector<uint8_t>& file : cases) {
    std::FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(::fileno(capture), 2);
    const ImportedBitmap imported = Import(file, ResizeMode::kFit, 1);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);

    EXPECT_EQ(imported.error, ImportError::kUnreadable);
    std::fseek(capture, 0, SEEK_END);
    EXPECT_EQ(std::ftell(capture), 0L) << "something was written on standard error";
    std::fclose(capture);
  }
}

// The imports that run at once share one budget: a share that does not fit
// waits until enough is given back; one larger than the whole is refused.
TEST(ImportBudgetTest, AShareWaitsForWhatIsGivenBack) {
  ImportBudget budget(100);
  EXPECT_FALSE(budget.Take(101));
  ASSERT_TRUE(budget.Take(70));
  std::atomic<bool> taken{false};
  std::thread other([&] { taken = budget.Take(50); });
  // Time for the other thread to reach its wait; it cannot take its share
  // before this one gives back its own, however long it is given.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(taken);
  budget.Give(70);
  other.join();
  EXPECT_TRUE(taken);
  budget.Give(50);
  EXPECT_TRUE(budget.Take(100));
}

}  // namespace
}  // namespace pixolo
