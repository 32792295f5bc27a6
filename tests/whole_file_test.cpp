#include "files/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/scratch_pool.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

class WholeFileTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  ScratchPool pool;
};

TEST_F(WholeFileTest, ReadsTheWholeFileIntoOnePoolBlock) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 250};
  test::WriteBytes(dir.File("data.bin"), bytes);
  const ReadResult result = ReadWholeFile(pool, dir.File("data.bin"), 0);
  ASSERT_EQ(result.message, "");
  ASSERT_EQ(result.length, 6);
  EXPECT_EQ(std::vector<uint8_t>(result.block, result.block + 6), bytes);
  EXPECT_EQ(pool.count(), 1);
}

TEST_F(WholeFileTest, SlackBytesAfterTheDataAreZero) {
  test::WriteBytes(dir.File("data.bin"), {9, 9});
  const ReadResult result = ReadWholeFile(pool, dir.File("data.bin"), 3);
  ASSERT_EQ(result.message, "");
  EXPECT_EQ(result.length, 2);
  EXPECT_EQ(std::vector<uint8_t>(result.block, result.block + 5),
            (std::vector<uint8_t>{9, 9, 0, 0, 0}));
}

TEST_F(WholeFileTest, EmptyFileWithSlackGivesABlockOfZeros) {
  test::WriteBytes(dir.File("empty.bin"), {});
  const ReadResult result = ReadWholeFile(pool, dir.File("empty.bin"), 4);
  ASSERT_EQ(result.message, "");
  EXPECT_EQ(result.length, 0);
  EXPECT_EQ(std::vector<uint8_t>(result.block, result.block + 4),
            (std::vector<uint8_t>(4, 0)));
}

TEST_F(WholeFileTest, EmptyFileWithoutSlackEmptiesThePool) {
  test::WriteBytes(dir.File("other.bin"), {1});
  test::WriteBytes(dir.File("empty.bin"), {});
  ASSERT_EQ(ReadWholeFile(pool, dir.File("other.bin"), 0).message, "");
  ASSERT_EQ(pool.count(), 1);
  EXPECT_EQ(ReadWholeFile(pool, dir.File("empty.bin"), 0).message, messages::kNoMemory);
  EXPECT_EQ(pool.count(), 0);
}

TEST_F(WholeFileTest, OpenFailuresTellAMissingFileFromTheRest) {
  std::filesystem::create_directory(dir.path() / "folder.bmp");
  test::WriteBytes(dir.File("plain"), {1});
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {dir.File("missing.bmp"), messages::kFileNotFound},
      {dir.File("no-folder/pic.bmp"), messages::kCannotOpen},
      {dir.File("plain/pic.bmp"), messages::kCannotOpen},  // a file on the way
      {dir.File("folder.bmp"), messages::kCannotOpen},     // a directory as the file
      {"", messages::kCannotOpen},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadWholeFile(pool, c.path, 0).message, c.message) << c.path;
  }
  EXPECT_EQ(pool.count(), 0) << "no block is taken when the open fails";
}

TEST_F(WholeFileTest, RelativeNameOfAMissingFileInTheCurrentFolderIsNotFound) {
  EXPECT_EQ(ReadWholeFile(pool, "pixolo-no-such-file-here.bmp", 0).message,
            messages::kFileNotFound);
}

TEST_F(WholeFileTest, WritingReplacesALongerFileWithExactlyTheNewBytes) {
  const std::string path = dir.File("out.S60");
  test::WriteBytes(path, std::vector<uint8_t>(1000, 7));
  const uint8_t bytes[] = {1, 2, 3};
  ASSERT_EQ(WriteWholeFile(path, bytes, 3), "");
  EXPECT_EQ(test::ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(WholeFileTest, WritingNothingLeavesAnEmptyFile) {
  const std::string path = dir.File("empty.out");
  ASSERT_EQ(WriteWholeFile(path, nullptr, 0), "");
  EXPECT_TRUE(test::ReadBytes(path).empty());
}

TEST_F(WholeFileTest, WritingLeavesNoTemporaryFileBehind) {
  const uint8_t bytes[] = {42};
  ASSERT_EQ(WriteWholeFile(dir.File("a.S60"), bytes, 1), "");
  ASSERT_EQ(WriteWholeFile(dir.File("a.S60"), bytes, 1), "");
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(WholeFileTest, ReplacedFileKeepsItsPermissions) {
  const std::string path = dir.File("keep.S60");
  test::WriteBytes(path, {0});
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const uint8_t bytes[] = {1};
  ASSERT_EQ(WriteWholeFile(path, bytes, 1), "");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(WholeFileTest, WritingIntoAMissingFolderOrOverAFolderFails) {
  std::filesystem::create_directory(dir.path() / "taken.S60");
  const uint8_t bytes[] = {1};
  EXPECT_EQ(WriteWholeFile(dir.File("no-folder/out.S60"), bytes, 1), messages::kCannotCreate);
  EXPECT_EQ(WriteWholeFile(dir.File("taken.S60"), bytes, 1), messages::kCannotCreate);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "taken.S60"));
}

// The names in the test folder, hidden temporaries included.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(WholeFileTest, StagedFilesAppearOnlyWhenCommittedAndInOrder) {
  test::WriteBytes(dir.File("a.S60"), {9, 9});
  const uint8_t one[] = {1};
  const uint8_t two[] = {2, 2};
  StagedFiles staged;
  ASSERT_EQ(staged.Stage(dir.File("a.S60"), one, 1), "");
  ASSERT_EQ(staged.Stage(dir.File("b.S61"), two, 2), "");
  // Until the commit the old file is untouched and the new one absent.
  EXPECT_EQ(test::ReadBytes(dir.File("a.S60")), (std::vector<uint8_t>{9, 9}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "b.S61"));
  EXPECT_EQ(Names(dir.path()).size(), 3u);
  ASSERT_EQ(staged.Commit(), "");
  EXPECT_EQ(staged.committed(), 2);
  EXPECT_EQ(test::ReadBytes(dir.File("a.S60")), (std::vector<uint8_t>{1}));
  EXPECT_EQ(test::ReadBytes(dir.File("b.S61")), (std::vector<uint8_t>{2, 2}));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.S60", "b.S61"}));
}

TEST_F(WholeFileTest, StagedFilesThatAreNotCommittedLeaveNoTrace) {
  test::WriteBytes(dir.File("a.S60"), {9});
  const uint8_t bytes[] = {1};
  {
    StagedFiles discarded;
    ASSERT_EQ(discarded.Stage(dir.File("a.S60"), bytes, 1), "");
    discarded.Discard();
    EXPECT_EQ(discarded.Commit(), "");
    EXPECT_EQ(discarded.committed(), 0);
  }
  {
    StagedFiles dropped;  // neither committed nor discarded: removed when it goes
    ASSERT_EQ(dropped.Stage(dir.File("a.S60"), bytes, 1), "");
    ASSERT_EQ(dropped.Stage(dir.File("new.S61"), bytes, 1), "");
  }
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.S60"});
  EXPECT_EQ(test::ReadBytes(dir.File("a.S60")), std::vector<uint8_t>{9});
}

TEST_F(WholeFileTest, CommitStopsAtTheFirstRenameThatFails) {
  std::filesystem::create_directory(dir.path() / "sub");
  const uint8_t bytes[] = {5};
  StagedFiles staged;
  ASSERT_EQ(staged.Stage(dir.File("first.S60"), bytes, 1), "");
  ASSERT_EQ(staged.Stage(dir.File("sub/second.S60"), bytes, 1), "");
  ASSERT_EQ(staged.Stage(dir.File("third.S60"), bytes, 1), "");
  // The second file's folder goes away with its temporary in it.
  std::filesystem::rename(dir.path() / "sub", dir.path() / "moved");
  EXPECT_EQ(staged.Commit(), messages::kCannotCreate);
  EXPECT_EQ(staged.committed(), 1);
  EXPECT_EQ(test::ReadBytes(dir.File("first.S60")), std::vector<uint8_t>{5});
  // The third is neither in place nor left as a temporary.
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"first.S60", "moved"}));
}

}  // namespace
}  // namespace pixolo
