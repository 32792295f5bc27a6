// Source files that people find anywhere: huge sparse files, pipes and
// folders with a bitmap's name, files that change while they are read,
// unusual names and links, and files too short to hold a header.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/image_converter.h"
#include "files/scratch_pool.h"
#include "files/whole_file.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

namespace fs = std::filesystem;
using test::MakeBmp;
using test::Rgb;
using test::TempDir;
using test::WriteBytes;

// Records every request and can act between the size query and the read,
// which is exactly when the reader asks for its block.
class RecordingAllocator final : public BlockAllocator {
 public:
  std::vector<uint32_t> requests;
  std::function<void()> onAllocate;

  void* Allocate(uint32_t byteCount) override {
    requests.push_back(byteCount);
    if (onAllocate) onAllocate();
    return std::malloc(byteCount);
  }
  void Free(void* block) override { std::free(block); }
};

std::vector<uint8_t> SmallBitmap() {
  return MakeBmp(8, 8, [](int x, int y) {
    return Rgb{static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 30), 200};
  });
}

// One converter with its file list, settings and pool, as a front end holds
// them.
struct Engine {
  RecordingAllocator allocator;
  ScratchPool pool{allocator};
  FileList files;
  ConversionSettings settings;
  std::unique_ptr<ImageConverter> converter =
      std::make_unique<ImageConverter>(files, settings, pool);

  std::string Convert(const std::string& path) {
    files.Assign({path});
    std::string message = converter->Convert(0);
    pool.Release();
    return message;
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
  EXPECT_EQ(engine.Convert(path), "メモリを確保できませんでした");
  EXPECT_TRUE(engine.allocator.requests.empty());
}

// Runs one conversion in a child process under an alarm, so that an open or
// read that waits forever fails the test instead of hanging it.
std::string ConvertWithDeadline(const std::string& path, bool& finished) {
  int channel[2];
  finished = false;
  if (::pipe(channel) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    ::alarm(10);
    Engine engine;
    const std::string message = engine.Convert(path);
    const ssize_t put = ::write(channel[1], message.data(), message.size());
    ::_exit(put == static_cast<ssize_t>(message.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  std::string message;
  char buffer[256];
  for (;;) {
    const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    message.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return message;
}

TEST(HostileInput, NamedPipeWithoutAWriterGivesAMessage) {
  TempDir dir;
  const std::string path = dir.File("x.bmp");
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);

  bool finished = false;
  const std::string message = ConvertWithDeadline(path, finished);
  EXPECT_TRUE(finished) << "the conversion did not come back";
  EXPECT_EQ(message, "ファイルをオープンできません");
}

TEST(HostileInput, FolderWithABitmapsNameGivesAMessage) {
  TempDir dir;
  fs::create_directory(dir.path() / "x.bmp");

  Engine engine;
  EXPECT_EQ(engine.Convert(dir.File("x.bmp")), "ファイルをオープンできません");
  EXPECT_TRUE(engine.allocator.requests.empty());
}

TEST(HostileInput, DeviceBehindABitmapsNameGivesAMessage) {
  TempDir dir;
  const std::string path = dir.File("zero.bmp");
  fs::create_symlink("/dev/zero", path);

  Engine engine;
  EXPECT_EQ(engine.Convert(path), "ファイルをオープンできません");
  EXPECT_TRUE(engine.allocator.requests.empty());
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
  EXPECT_EQ(result.message, "読込エラー");
  EXPECT_EQ(allocator.requests, std::vector<uint32_t>{static_cast<uint32_t>(bytes.size())});

  Engine engine;
  engine.allocator.onAllocate = [&] { ASSERT_EQ(::truncate(path.c_str(), 60), 0); };
  WriteBytes(path, bytes);
  EXPECT_EQ(engine.Convert(path), "読込エラー");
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
  EXPECT_EQ(result.message, "");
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
    EXPECT_EQ(engine.Convert(path), "");
    EXPECT_EQ(engine.converter->width(), 8);
    EXPECT_EQ(engine.converter->workGrid()[0][7][kRed], 7 * 30);
    EXPECT_EQ(engine.converter->workGrid()[7][0][kGreen], 7 * 30);
  }
}

TEST(HostileInput, BrokenLinksAndMissingFoldersGiveTheirMessages) {
  TempDir dir;
  fs::create_symlink(dir.path() / "gone.bmp", dir.path() / "dangling.bmp");
  fs::create_symlink("loop2.bmp", dir.path() / "loop1.bmp");
  fs::create_symlink("loop1.bmp", dir.path() / "loop2.bmp");

  struct Case {
    std::string path;
    const char* message;
  };
  const std::vector<Case> cases = {
      {dir.File("dangling.bmp"), "ファイルが見つかりません"},
      {dir.File("loop1.bmp"), "ファイルをオープンできません"},
      {dir.File("no such folder/x.bmp"), "ファイルをオープンできません"},
      {dir.File("missing.bmp"), "ファイルが見つかりません"},
  };
  Engine engine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(engine.Convert(c.path), c.message);
  }
  EXPECT_TRUE(engine.allocator.requests.empty());
}

// A name with a zero byte inside would reach the system cut short, naming
// another file.
TEST(HostileInput, NameWithAZeroByteOpensNothing) {
  TempDir dir;
  WriteBytes(dir.File("real.bmp"), SmallBitmap());
  const std::string name = dir.File("real.bmp") + std::string(1, '\0') + "other.bmp";

  Engine engine;
  EXPECT_EQ(engine.Convert(name), "ファイルをオープンできません");
  EXPECT_TRUE(engine.allocator.requests.empty());
  const std::vector<uint8_t> payload(10, 7);
  EXPECT_EQ(WriteWholeFile(name, payload.data(), 10), "ファイルを作成できませんでした");
  EXPECT_EQ(test::ReadBytes(dir.File("real.bmp")), SmallBitmap());
}

// A file of 1 to 53 bytes cannot hold the header: it is refused before any
// field is read or copied, so the preview's header stays blank.
TEST(HostileInput, FileShorterThanAHeaderIsRefusedBeforeItIsRead) {
  TempDir dir;
  const std::string path = dir.File("short.bmp");
  const std::vector<uint8_t> whole = SmallBitmap();
  Engine engine;
  for (std::size_t size = 1; size <= 53; ++size) {
    SCOPED_TRACE(size);
    WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + size));
    EXPECT_EQ(engine.Convert(path), "変換できないフォーマットです");
    for (int i = 0; i < kBitmapHeaderSize; ++i) {
      ASSERT_EQ(engine.converter->previewBitmap()[i], 0) << "byte " << i;
      ASSERT_EQ(engine.converter->checkBitmap()[i], 0) << "byte " << i;
    }
  }
  WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + 54));
  EXPECT_EQ(engine.Convert(path), "変換できないフォーマットです");
  EXPECT_EQ(engine.converter->width(), 0);
}

}  // namespace
}  // namespace pixolo
