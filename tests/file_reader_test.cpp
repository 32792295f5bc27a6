#include "files/file_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/scratch_pool.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

class FileReaderTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  ScratchPool pool;
};

TEST_F(FileReaderTest, ReadsTheWholeFileIntoOnePoolBlock) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 250};
  test::WriteBytes(dir.File("data.bin"), bytes);
  const ReadResult result = ReadWholeFile(pool, dir.File("data.bin"), 0);
  ASSERT_EQ(result.error, FileError::kNone);
  ASSERT_EQ(result.length, 6);
  EXPECT_EQ(std::vector<uint8_t>(result.block, result.block + 6), bytes);
  EXPECT_EQ(pool.count(), 1);
}

TEST_F(FileReaderTest, SlackBytesAfterTheDataAreZero) {
  test::WriteBytes(dir.File("data.bin"), {9, 9});
  const ReadResult result = ReadWholeFile(pool, dir.File("data.bin"), 3);
  ASSERT_EQ(result.error, FileError::kNone);
  EXPECT_EQ(result.length, 2);
  EXPECT_EQ(std::vector<uint8_t>(result.block, result.block + 5),
            (std::vector<uint8_t>{9, 9, 0, 0, 0}));
}

TEST_F(FileReaderTest, EmptyFileWithSlackGivesABlockOfZeros) {
  test::WriteBytes(dir.File("empty.bin"), {});
  const ReadResult result = ReadWholeFile(pool, dir.File("empty.bin"), 4);
  ASSERT_EQ(result.error, FileError::kNone);
  EXPECT_EQ(result.length, 0);
  EXPECT_EQ(std::vector<uint8_t>(result.block, result.block + 4),
            (std::vector<uint8_t>(4, 0)));
}

TEST_F(FileReaderTest, EmptyFileWithoutSlackEmptiesThePool) {
  test::WriteBytes(dir.File("other.bin"), {1});
  test::WriteBytes(dir.File("empty.bin"), {});
  ASSERT_EQ(ReadWholeFile(pool, dir.File("other.bin"), 0).error, FileError::kNone);
  ASSERT_EQ(pool.count(), 1);
  EXPECT_EQ(ReadWholeFile(pool, dir.File("empty.bin"), 0).error, FileError::kNoMemory);
  EXPECT_EQ(pool.count(), 0);
}

TEST_F(FileReaderTest, OpenFailuresTellAMissingFileFromTheRest) {
  namespace fs = std::filesystem;
  fs::create_directory(dir.path() / "folder.bmp");
  test::WriteBytes(dir.File("plain"), {1});
  fs::create_symlink("/dev/zero", dir.path() / "zero.bmp");
  fs::create_symlink(dir.path() / "gone.bmp", dir.path() / "dangling.bmp");
  fs::create_symlink("loop2.bmp", dir.path() / "loop1.bmp");
  fs::create_symlink("loop1.bmp", dir.path() / "loop2.bmp");
  const struct {
    std::string path;
    FileError error;
  } cases[] = {
      {dir.File("missing.bmp"), FileError::kNotFound},
      {dir.File("dangling.bmp"), FileError::kNotFound},       // a link to nothing
      {dir.File("no-folder/pic.bmp"), FileError::kCannotOpen},
      {dir.File("plain/pic.bmp"), FileError::kCannotOpen},   // a file on the way
      {dir.File("folder.bmp"), FileError::kCannotOpen},      // a directory as the file
      {dir.File("zero.bmp"), FileError::kCannotOpen},        // a device: only files are read
      {dir.File("loop1.bmp"), FileError::kCannotOpen},       // links in a circle
      {"", FileError::kCannotOpen},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadWholeFile(pool, c.path, 0).error, c.error) << c.path;
  }
  EXPECT_EQ(pool.count(), 0) << "no block is taken when the open fails";
}

TEST_F(FileReaderTest, RelativeNameOfAMissingFileInTheCurrentFolderIsNotFound) {
  EXPECT_EQ(ReadWholeFile(pool, "pixolo-no-such-file-here.bmp", 0).error,
            FileError::kNotFound);
}

}  // namespace
}  // namespace pixolo
