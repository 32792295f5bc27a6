// WriteWholeFile under real faults: a full disk, a folder that may not be
// written, a target that is not a file, a folder that is not there. In every
// case the earlier file of that name stays byte for byte as it was and no
// temporary file is left behind.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/whole_file.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

namespace fs = std::filesystem;
using test::ChildOutcome;
using test::NamesIn;
using test::ReadBytes;
using test::RunInChild;
using test::TempDir;
using test::WriteBytes;

// A write's outcome as the text a child process hands back.
std::string Outcome(const WriteResult& result) {
  return result.ok() ? "written" : "refused";
}

const std::vector<uint8_t> kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r', 0, 1, 2, 3};

std::vector<uint8_t> Payload(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

// The disk fills up part way: the process may not make files longer than
// `limit` bytes, and a write past it fails instead of killing the process.
struct FullDiskCase {
  const char* name;
  rlim_t limit;
  std::size_t payload;
};

class WriteWholeFileOnFullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(WriteWholeFileOnFullDisk, KeepsTheEarlierFileAndLeavesNoTemporary) {
  const FullDiskCase& c = GetParam();
  TempDir dir;
  const std::string target = dir.File("PIC.S60");
  WriteBytes(target, kEarlier);
  const std::vector<uint8_t> payload = Payload(c.payload);

  const ChildOutcome outcome = RunInChild([&](std::string& reply) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{c.limit, c.limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    reply = Outcome(WriteWholeFile(target, payload.data(), static_cast<int32_t>(payload.size())));
    return 0;
  });

  ASSERT_TRUE(outcome.exitedNormally);
  ASSERT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.text, "refused");
  EXPECT_EQ(ReadBytes(target), kEarlier);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"PIC.S60"});
}

INSTANTIATE_TEST_SUITE_P(
    Limits, WriteWholeFileOnFullDisk,
    testing::Values(FullDiskCase{"NothingFits", 0, 30351},
                    FullDiskCase{"PartFits", 4096, 30351},
                    FullDiskCase{"AllButOneByteFits", 30350, 30351},
                    FullDiskCase{"LargeFileStopsMidway", 200000, 651318}),
    [](const testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });

TEST(WriteWholeFile, ReplacesTheEarlierFileWhenTheDiskHasRoom) {
  TempDir dir;
  const std::string target = dir.File("PIC.S60");
  WriteBytes(target, Payload(100000));
  const std::vector<uint8_t> payload = Payload(30351);

  // The same limit as above with room to spare: the fault tests above fail
  // because of the limit, not because of the child process.
  const ChildOutcome outcome = RunInChild([&](std::string& reply) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{30351, 30351};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    reply = Outcome(WriteWholeFile(target, payload.data(), static_cast<int32_t>(payload.size())));
    return 0;
  });

  ASSERT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.text, "written");
  EXPECT_EQ(ReadBytes(target), payload);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"PIC.S60"});
}

// Permission bits do not stop the superuser, so a superuser test drops to
// the unprivileged "nobody" account in a child process first.
constexpr int kCannotDropPrivileges = 77;

int BecomeUnprivileged() {
  if (::geteuid() != 0) return 0;
  const gid_t nobodyGroup = 65534;
  const uid_t nobody = 65534;
  if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGroup) != 0 || ::setuid(nobody) != 0) {
    return kCannotDropPrivileges;
  }
  return 0;
}

TEST(WriteWholeFile, ReadOnlyFolderKeepsItsFiles) {
  TempDir dir;
  const fs::path folder = dir.path() / "pics";
  fs::create_directory(folder);
  const std::string earlier = (folder / "OLD.S60").string();
  WriteBytes(earlier, kEarlier);
  // The earlier file itself may be written; only the folder may not.
  fs::permissions(earlier, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                               ~fs::perms::others_exec);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
  const std::vector<uint8_t> payload = Payload(30351);

  const ChildOutcome outcome = RunInChild([&](std::string& reply) {
    const int dropped = BecomeUnprivileged();
    if (dropped != 0) return dropped;
    reply = Outcome(WriteWholeFile(earlier, payload.data(), static_cast<int32_t>(payload.size())));
    reply += "|";
    reply += Outcome(WriteWholeFile((folder / "NEW.S60").string(), payload.data(),
                                    static_cast<int32_t>(payload.size())));
    return 0;
  });

  if (outcome.exitCode == kCannotDropPrivileges) {
    GTEST_SKIP() << "running as the superuser without the right to switch to an unprivileged "
                    "user, so a read-only folder cannot be staged";
  }
  ASSERT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.text, "refused|refused");
  EXPECT_EQ(ReadBytes(earlier), kEarlier);
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"OLD.S60"});
}

// A folder where the file should be, or no folder where it should go: the
// write is refused with the system's reason and the folder stays as it was
// (the missing one is not made).
TEST(WriteWholeFile, FolderInTheWayOrMissingIsRefused) {
  struct Case {
    const char* target;
    int systemError;
  };
  for (const Case& c : {Case{"PIC.S60", EISDIR}, Case{"missing/PIC.S60", ENOENT}}) {
    SCOPED_TRACE(c.target);
    TempDir dir;
    fs::create_directory(dir.path() / "PIC.S60");
    WriteBytes(dir.File("PIC.S60/inside"), kEarlier);
    const std::vector<uint8_t> payload = Payload(100);

    const WriteResult result = WriteWholeFile(dir.File(c.target), payload.data(), 100);
    EXPECT_EQ(result.error, FileError::kCannotCreate);
    EXPECT_EQ(result.systemError, c.systemError);
    EXPECT_EQ(result.path, dir.File(c.target));
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"PIC.S60"});
    EXPECT_EQ(NamesIn(dir.path() / "PIC.S60"), std::vector<std::string>{"inside"});
    EXPECT_EQ(ReadBytes(dir.File("PIC.S60/inside")), kEarlier);
  }
}

TEST(WriteWholeFile, NamedPipeTargetIsRefusedWithoutWaitingForAReader) {
  TempDir dir;
  const std::string target = dir.File("PIC.S60");
  ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
  const std::vector<uint8_t> payload = Payload(100);

  // In a child with an alarm, so that a writer stuck on the pipe fails the
  // test instead of hanging it.
  const ChildOutcome outcome = RunInChild([&](std::string& reply) {
    ::alarm(10);
    reply = Outcome(WriteWholeFile(target, payload.data(), 100));
    return 0;
  });

  ASSERT_TRUE(outcome.exitedNormally);
  EXPECT_EQ(outcome.text, "refused");
  struct stat info {};
  ASSERT_EQ(::lstat(target.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"PIC.S60"});
}

TEST(WriteWholeFile, WritesThroughASymbolicLink) {
  TempDir dir;
  fs::create_directory(dir.path() / "real");
  const fs::path real = dir.path() / "real" / "PIC.S60";
  const fs::path link = dir.path() / "PIC.S60";
  WriteBytes(real.string(), Payload(5000));
  fs::create_symlink(real, link);
  const std::vector<uint8_t> payload = Payload(300);

  EXPECT_EQ(WriteWholeFile(link.string(), payload.data(), 300).error, FileError::kNone);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(real.string()), payload);
  EXPECT_EQ(NamesIn(dir.path() / "real"), std::vector<std::string>{"PIC.S60"});
}

// A name close to the system's limit of 255 bytes per name, as a long
// Japanese file name gives (three bytes a character): the temporary file
// beside it must still fit.
TEST(WriteWholeFile, NameNearTheLengthLimit) {
  TempDir dir;
  std::string name;
  while (name.size() + 3 + 4 <= 255) name += "猫";
  name += ".S60";
  ASSERT_LE(name.size(), 255u);
  const std::string target = dir.File(name);
  const std::vector<uint8_t> payload = Payload(30351);

  EXPECT_EQ(WriteWholeFile(target, payload.data(), static_cast<int32_t>(payload.size())).error,
            FileError::kNone);
  EXPECT_EQ(ReadBytes(target), payload);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{name});
}

}  // namespace
}  // namespace pixolo
