#include "files/whole_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/scratch_pool.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

using test::NamesIn;

class WholeFileTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  ScratchPool pool;
};

TEST_F(WholeFileTest, ReadsTheWholeFileIntoOnePoolBlock) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 250};
  test::WriteBytes(dir.File("data.bin"), bytes);
  const ReadResult result = ReadWholeFile(pool, dir.File("data.bin"), 0);
  ASSERT_EQ(result.error, FileError::kNone);
  ASSERT_EQ(result.length, 6);
  EXPECT_EQ(std::vector<uint8_t>(result.block, result.block + 6), bytes);
  EXPECT_EQ(pool.count(), 1);
}

TEST_F(WholeFileTest, SlackBytesAfterTheDataAreZero) {
  test::WriteBytes(dir.File("data.bin"), {9, 9});
  const ReadResult result = ReadWholeFile(pool, dir.File("data.bin"), 3);
  ASSERT_EQ(result.error, FileError::kNone);
  EXPECT_EQ(result.length, 2);
  EXPECT_EQ(std::vector<uint8_t>(result.block, result.block + 5),
            (std::vector<uint8_t>{9, 9, 0, 0, 0}));
}

TEST_F(WholeFileTest, EmptyFileWithSlackGivesABlockOfZeros) {
  test::WriteBytes(dir.File("empty.bin"), {});
  const ReadResult result = ReadWholeFile(pool, dir.File("empty.bin"), 4);
  ASSERT_EQ(result.error, FileError::kNone);
  EXPECT_EQ(result.length, 0);
  EXPECT_EQ(std::vector<uint8_t>(result.block, result.block + 4),
            (std::vector<uint8_t>(4, 0)));
}

TEST_F(WholeFileTest, EmptyFileWithoutSlackEmptiesThePool) {
  test::WriteBytes(dir.File("other.bin"), {1});
  test::WriteBytes(dir.File("empty.bin"), {});
  ASSERT_EQ(ReadWholeFile(pool, dir.File("other.bin"), 0).error, FileError::kNone);
  ASSERT_EQ(pool.count(), 1);
  EXPECT_EQ(ReadWholeFile(pool, dir.File("empty.bin"), 0).error, FileError::kNoMemory);
  EXPECT_EQ(pool.count(), 0);
}

TEST_F(WholeFileTest, OpenFailuresTellAMissingFileFromTheRest) {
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

TEST_F(WholeFileTest, RelativeNameOfAMissingFileInTheCurrentFolderIsNotFound) {
  EXPECT_EQ(ReadWholeFile(pool, "pixolo-no-such-file-here.bmp", 0).error,
            FileError::kNotFound);
}

TEST_F(WholeFileTest, WritingReplacesALongerFileWithExactlyTheNewBytes) {
  const std::string path = dir.File("out.S60");
  test::WriteBytes(path, std::vector<uint8_t>(1000, 7));
  const uint8_t bytes[] = {1, 2, 3};
  ASSERT_EQ(WriteWholeFile(path, bytes, 3).error, FileError::kNone);
  EXPECT_EQ(test::ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(WholeFileTest, WritingNothingLeavesAnEmptyFile) {
  const std::string path = dir.File("empty.out");
  ASSERT_EQ(WriteWholeFile(path, nullptr, 0).error, FileError::kNone);
  EXPECT_TRUE(test::ReadBytes(path).empty());
}

TEST_F(WholeFileTest, WritingLeavesNoTemporaryFileBehind) {
  const uint8_t bytes[] = {42};
  ASSERT_EQ(WriteWholeFile(dir.File("a.S60"), bytes, 1).error, FileError::kNone);
  ASSERT_EQ(WriteWholeFile(dir.File("a.S60"), bytes, 1).error, FileError::kNone);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.S60"});
}

TEST_F(WholeFileTest, ReplacedFileKeepsItsPermissions) {
  const std::string path = dir.File("keep.S60");
  test::WriteBytes(path, std::vector<uint8_t>(5000, 7));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const uint8_t bytes[] = {1, 2};
  ASSERT_EQ(WriteWholeFile(path, bytes, 2).error, FileError::kNone);
  EXPECT_EQ(test::ReadBytes(path), (std::vector<uint8_t>{1, 2}));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(WholeFileTest, StagedFilesAppearOnlyWhenCommittedAndInOrder) {
  test::WriteBytes(dir.File("a.S60"), {9, 9});
  const uint8_t one[] = {1};
  const uint8_t two[] = {2, 2};
  StagedFiles staged;
  ASSERT_EQ(staged.Stage(dir.File("a.S60"), one, 1).error, FileError::kNone);
  ASSERT_TRUE(staged.Flush().ok());
  ASSERT_EQ(staged.Stage(dir.File("b.S61"), two, 2).error, FileError::kNone);
  // Until the commit, flushed or not, the old file is untouched and the new
  // one absent.
  EXPECT_EQ(test::ReadBytes(dir.File("a.S60")), (std::vector<uint8_t>{9, 9}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "b.S61"));
  for (const std::string& name : NamesIn(dir.path())) {
    EXPECT_TRUE(name == "a.S60" || name.starts_with(".pixolo-")) << name;
  }
  ASSERT_EQ(staged.Commit().error, FileError::kNone);
  EXPECT_EQ(test::ReadBytes(dir.File("a.S60")), (std::vector<uint8_t>{1}));
  EXPECT_EQ(test::ReadBytes(dir.File("b.S61")), (std::vector<uint8_t>{2, 2}));
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"a.S60", "b.S61"}));
}

TEST_F(WholeFileTest, StagedFilesThatAreNotCommittedLeaveNoTrace) {
  test::WriteBytes(dir.File("a.S60"), {9});
  const uint8_t bytes[] = {1};
  {
    StagedFiles discarded;
    ASSERT_EQ(discarded.Stage(dir.File("a.S60"), bytes, 1).error, FileError::kNone);
    discarded.Discard();
    EXPECT_EQ(discarded.Commit().error, FileError::kNone);
  }
  {
    StagedFiles dropped;  // neither committed nor discarded: removed when it goes
    ASSERT_EQ(dropped.Stage(dir.File("a.S60"), bytes, 1).error, FileError::kNone);
    ASSERT_EQ(dropped.Stage(dir.File("new.S61"), bytes, 1).error, FileError::kNone);
    ASSERT_TRUE(dropped.Flush().ok());
  }
  {
    StagedFiles moved;  // the staged files travel with the object they are moved to
    ASSERT_EQ(moved.Stage(dir.File("a.S60"), bytes, 1).error, FileError::kNone);
    StagedFiles taker(std::move(moved));
    EXPECT_EQ(moved.Commit().error, FileError::kNone);
  }
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.S60"});
  EXPECT_EQ(test::ReadBytes(dir.File("a.S60")), std::vector<uint8_t>{9});
}

// A rename that fails part way through the set: the targets already
// replaced get their earlier files back (a symbolic link the link again), a
// new one goes again, and no temporary or kept earlier file is left.
TEST_F(WholeFileTest, CommitThatFailsPartWayPutsEveryEarlierFileBack) {
  const uint8_t bytes[] = {5};
  struct Case {
    const char* name;
    std::function<void()> breakSecond;  // after staging, before the commit
    int reason;
  };
  const Case cases[] = {
      // The second file's folder goes away with its temporary in it.
      {"folder moved", [&] { std::filesystem::rename(dir.path() / "sub", dir.path() / "moved"); },
       ENOENT},
      // A folder that is not empty takes the second file's name.
      {"folder in the way",
       [&] {
         std::filesystem::remove(dir.path() / "sub/second.S61");
         std::filesystem::create_directories(dir.path() / "sub/second.S61/inside");
       },
       EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::filesystem::remove_all(entry.path());
    }
    std::filesystem::create_directory(dir.path() / "sub");
    test::WriteBytes(dir.File("first.S60"), {9, 9});
    test::WriteBytes(dir.File("sub/second.S61"), {8});
    std::filesystem::create_symlink("first.S60", dir.path() / "linked.S61");
    StagedFiles staged;
    ASSERT_TRUE(staged.Stage(dir.File("first.S60"), bytes, 1).ok());
    ASSERT_TRUE(staged.Stage(dir.File("linked.S61"), bytes, 1).ok());
    ASSERT_TRUE(staged.Stage(dir.File("new.S70"), bytes, 1).ok());
    ASSERT_TRUE(staged.Stage(dir.File("sub/second.S61"), bytes, 1).ok());
    ASSERT_TRUE(staged.Stage(dir.File("third.bmp"), bytes, 1).ok());
    c.breakSecond();

    const WriteResult result = staged.Commit();
    EXPECT_EQ(result.error, FileError::kCannotCreate);
    EXPECT_EQ(result.path, dir.File("sub/second.S61"));
    EXPECT_EQ(result.systemError, c.reason);
    EXPECT_EQ(test::ReadBytes(dir.File("first.S60")), (std::vector<uint8_t>{9, 9}));
    EXPECT_EQ(std::filesystem::read_symlink(dir.path() / "linked.S61"), "first.S60");
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"first.S60", "linked.S61",
                                                             c.reason == ENOENT ? "moved" : "sub"}));
    if (c.reason == EISDIR) {
      EXPECT_EQ(NamesIn(dir.path() / "sub"), std::vector<std::string>{"second.S61"});
    }
  }
}

}  // namespace
}  // namespace pixolo
