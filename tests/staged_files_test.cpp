#include "files/staged_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace pixolo {
namespace {

using test::NamesIn;

class StagedFilesTest : public ::testing::Test {
 protected:
  test::TempDir dir;
};

TEST_F(StagedFilesTest, WritingReplacesALongerFileWithExactlyTheNewBytes) {
  const std::string path = dir.File("out.S60");
  test::WriteBytes(path, std::vector<uint8_t>(1000, 7));
  const uint8_t bytes[] = {1, 2, 3};
  ASSERT_EQ(WriteWholeFile(path, bytes, 3).error, FileError::kNone);
  EXPECT_EQ(test::ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(StagedFilesTest, WritingNothingLeavesAnEmptyFile) {
  const std::string path = dir.File("empty.out");
  ASSERT_EQ(WriteWholeFile(path, nullptr, 0).error, FileError::kNone);
  EXPECT_TRUE(test::ReadBytes(path).empty());
}

TEST_F(StagedFilesTest, WritingLeavesNoTemporaryFileBehind) {
  const uint8_t bytes[] = {42};
  ASSERT_EQ(WriteWholeFile(dir.File("a.S60"), bytes, 1).error, FileError::kNone);
  ASSERT_EQ(WriteWholeFile(dir.File("a.S60"), bytes, 1).error, FileError::kNone);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.S60"});
}

TEST_F(StagedFilesTest, ReplacedFileKeepsItsPermissions) {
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

TEST_F(StagedFilesTest, StagedFilesAppearOnlyWhenCommittedAndInOrder) {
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

TEST_F(StagedFilesTest, StagedFilesThatAreNotCommittedLeaveNoTrace) {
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
TEST_F(StagedFilesTest, CommitThatFailsPartWayPutsEveryEarlierFileBack) {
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
