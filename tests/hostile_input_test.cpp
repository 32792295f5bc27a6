// Source files that people find anywhere: huge sparse files, pipes with a
// bitmap's name, files that change while they are read, unusual names and
// links. (Folders, devices and broken links in a source's place are in
// file_reader_test.cpp.)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/image_converter.h"
#include "files/file_reader.h"
#include "files/scratch_pool.h"
#include "files/staged_files.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

namespace fs = std::filesystem;
using test::MakeBmp;
using test::RecordingAllocator;
using test::Rgb;
using test::TempDir;
using test::WriteBytes;

std::vector<uint8_t> SmallBitmap() {
  return MakeBmp(8, 8, [](int x, int y) {
    return Rgb{static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 30), 200};
  });
}

// One converter with its settings and pool, as a front end holds them.
struct Engine {
  RecordingAllocator allocator;
  ScratchPool pool{allocator};
  ConversionSettings settings;
  std::unique_ptr<ImageConverter> converter = std::make_unique<ImageConverter>();

  ConversionResult Convert(const std::string& path) {
    const ConversionResult result = converter->Convert(path, settings, pool);
    pool.Release();
    return result;
  }
};

TEST(HostileInput, SparseMultiGigabyteFileIsRefusedWithoutAnAllocation) {
  TempDir dir;
  const std::string path = dir.File("x.bmp");
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::vector<uint8_t> header = SmallBitmap();
    ASSERT_EQ(::write(fd, header.data(), 54), 54);
    const int truncated = ::ftruncate(fd, off_t{3} << 30);
    ::close(fd);
    if (truncated != 0) GTEST_SKIP() << "this file system cannot hold a 3 GiB sparse file";
  }

  Engine engine;
  EXPECT_EQ(engine.Convert(path), FileError::kNoMemory);
  EXPECT_TRUE(engine.allocator.requests.empty());
}

TEST(HostileInput, NamedPipeWithoutAWriterGivesAMessage) {
  TempDir dir;
  const std::string path = dir.File("x.bmp");
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);

  // In a child under an alarm, so that an open or read that waits forever
  // fails the test instead of hanging it.
  const test::ChildOutcome outcome = test::RunInChild([&](std::string& reply) {
    ::alarm(10);
    Engine engine;
    reply = engine.Convert(path) == FileError::kCannotOpen ? "cannot open" : "other";
    return 0;
  });
  EXPECT_TRUE(outcome.exitedNormally) << "the conversion did not come back";
  EXPECT_EQ(outcome.text, "cannot open");
}

// The file changes size after the reader took its length: a file that
// shrinks gives a read error, one that grows is read up to its old length.
TEST(HostileInput, FileThatShrinksWhileItIsReadGivesAReadError) {
  TempDir dir;
  const std::string path = dir.File("x.bmp");
  const std::vector<uint8_t> bytes = SmallBitmap();
  WriteBytes(path, bytes);

  RecordingAllocator allocator;
  allocator.onAllocate = [&] { ASSERT_EQ(::truncate(path.c_str(), 100), 0); };
  ScratchPool pool(allocator);
  const ReadResult result = ReadWholeFile(pool, path, 0);
  EXPECT_EQ(result.error, FileError::kReadError);
  EXPECT_EQ(allocator.requests, std::vector<uint32_t>{static_cast<uint32_t>(bytes.size())});

  Engine engine;
  engine.allocator.onAllocate = [&] { ASSERT_EQ(::truncate(path.c_str(), 60), 0); };
  WriteBytes(path, bytes);
  EXPECT_EQ(engine.Convert(path), FileError::kReadError);
}

TEST(HostileInput, FileThatGrowsWhileItIsReadIsReadToItsOldLength) {
  TempDir dir;
  const std::string path = dir.File("x.bmp");
  const std::vector<uint8_t> bytes = SmallBitmap();
  WriteBytes(path, bytes);

  RecordingAllocator allocator;
  allocator.onAllocate = [&] {
    std::vector<uint8_t> longer = bytes;
    longer.resize(bytes.size() + 5000, 0xAB);
    WriteBytes(path, longer);
  };
  ScratchPool pool(allocator);
  const ReadResult result = ReadWholeFile(pool, path, 0);
  EXPECT_EQ(result.error, FileError::kNone);
  ASSERT_EQ(result.length, static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(std::vector<uint8_t>(result.block, result.block + result.length), bytes);
}

// Names as people give them: each must reach the same picture.
TEST(HostileInput, UnusualNamesAndLinksReachThePicture) {
  TempDir dir;
  const std::vector<uint8_t> bytes = SmallBitmap();
  fs::create_directory(dir.path() / "my pictures");
  fs::create_directory(dir.path() / "写真 フォルダ");
  WriteBytes(dir.File("my pictures/cat picture.bmp"), bytes);
  WriteBytes(dir.File("写真 フォルダ/猫の絵.BMP"), bytes);
  WriteBytes(dir.File("-leading dash.bmp"), bytes);
  WriteBytes(dir.File("data.dat"), bytes);
  fs::create_symlink(dir.path() / "my pictures" / "cat picture.bmp", dir.path() / "link.bmp");
  fs::create_symlink("data.dat", dir.path() / "relative link.bmp");
  fs::create_symlink("link.bmp", dir.path() / "link to link.bmp");

  const std::vector<std::string> paths = {
      dir.File("my pictures/cat picture.bmp"),
      dir.File("写真 フォルダ/猫の絵.BMP"),
      dir.File("写真 フォルダ/猫の絵.BMP \t"),  // trailing blanks are trimmed
      dir.File("-leading dash.bmp"),
      dir.File("link.bmp"),
      dir.File("relative link.bmp"),
      dir.File("link to link.bmp"),
  };
  Engine engine;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(engine.Convert(path), LoadError::kNone);
    EXPECT_EQ(engine.converter->width(), 8);
    EXPECT_EQ(engine.converter->workGrid()[0][7][kRed], 7 * 30);
    EXPECT_EQ(engine.converter->workGrid()[7][0][kGreen], 7 * 30);
  }
}

// A name with a zero byte inside would reach the system cut short, naming
// another file.
TEST(HostileInput, NameWithAZeroByteOpensNothing) {
  TempDir dir;
  WriteBytes(dir.File("real.bmp"), SmallBitmap());
  const std::string name = dir.File("real.bmp") + std::string(1, '\0') + "other.bmp";

  Engine engine;
  EXPECT_EQ(engine.Convert(name), FileError::kCannotOpen);
  EXPECT_TRUE(engine.allocator.requests.empty());
  const std::vector<uint8_t> payload(10, 7);
  EXPECT_EQ(WriteWholeFile(name, payload.data(), 10).error, FileError::kCannotCreate);
  EXPECT_EQ(test::ReadBytes(dir.File("real.bmp")), SmallBitmap());
}

}  // namespace
}  // namespace pixolo
