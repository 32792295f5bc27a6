// WriteWholeFile and StagedFiles under real faults: a full disk, a folder
// that may not be written, a target that is not a file, a folder that is not
// there, a system without files that have no names, a process killed. In
// every case the earlier file of that name stays byte for byte as it was and
// no temporary file is left behind.
#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "files/staged_files.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

namespace fs = std::filesystem;
using test::ChildOutcome;
using test::NamesIn;
using test::ReadBytes;
using test::RunInChild;
using test::TempDir;
using test::UnnamedFilesIn;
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

// A symbolic link of the output's name is replaced by the new file, whatever
// it leads to: that stays as it was.
TEST(WriteWholeFile, SymbolicLinkIsReplacedAndWhatItLeadsToIsKept) {
  struct Case {
    const char* name;
    std::string leadsTo;  // relative to the folder, or absolute
  };
  const Case cases[] = {
      {"file beside it", "notes.txt"},
      {"file in another folder", "real/PIC.S60"},
      {"file that may not be written", "locked.S60"},
      {"nothing", "gone.S60"},
      {"folder", "real"},
      {"device", "/dev/null"},
  };
  const std::vector<uint8_t> payload = Payload(300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    WriteBytes(dir.File("real/PIC.S60"), Payload(5000));
    WriteBytes(dir.File("notes.txt"), kEarlier);
    WriteBytes(dir.File("locked.S60"), kEarlier);
    fs::permissions(dir.path() / "locked.S60", fs::perms::owner_read | fs::perms::group_read);
    const std::vector<std::string> before = NamesIn(dir.path());
    fs::create_symlink(c.leadsTo, dir.path() / "PIC.S60");

    ASSERT_EQ(WriteWholeFile(dir.File("PIC.S60"), payload.data(), 300).error, FileError::kNone);
    EXPECT_FALSE(fs::is_symlink(dir.path() / "PIC.S60"));
    EXPECT_EQ(ReadBytes(dir.File("PIC.S60")), payload);
    std::vector<std::string> after = before;
    after.insert(std::upper_bound(after.begin(), after.end(), "PIC.S60"), "PIC.S60");
    EXPECT_EQ(NamesIn(dir.path()), after);
    EXPECT_EQ(NamesIn(dir.path() / "real"), std::vector<std::string>{"PIC.S60"});
    EXPECT_EQ(ReadBytes(dir.File("real/PIC.S60")), Payload(5000));
    EXPECT_EQ(ReadBytes(dir.File("notes.txt")), kEarlier);
    EXPECT_EQ(ReadBytes(dir.File("locked.S60")), kEarlier);
  }
}

// Where a child cannot take on the conditions a case asks for.
constexpr int kCannotArrange = 78;

// Makes every later open of a file without a name (O_TMPFILE) in this
// process fail with `error`, as on a file system or a system without such
// files: a seccomp filter on openat, and on open where the system has it.
int RefuseUnnamedFiles(int error) {
#if defined(__x86_64__)
  constexpr uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
  constexpr uint32_t kArchitecture = 0;
  if (kArchitecture == 0) return kCannotArrange;
#endif
  const uint32_t unnamed = O_TMPFILE & ~O_DIRECTORY;
  // The flags are the low half of the argument on these little-endian systems.
  const auto low = [](int argument) {
    return static_cast<uint32_t>(offsetof(seccomp_data, args) + 8 * argument);
  };
  const auto refuse = static_cast<uint32_t>(SECCOMP_RET_ERRNO | (error & SECCOMP_RET_DATA));
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low(2)),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, unnamed, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, refuse),
#if defined(__NR_open)
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low(1)),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, unnamed, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, refuse),
#endif
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog filter = {static_cast<unsigned short>(std::size(program)), program};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    return kCannotArrange;
  }
  return 0;
}

// Hides /proc from this process behind an empty folder, as on a system
// without it: a mount namespace of its own, kept from the rest of the
// system's, with an empty file system over /proc.
int HideProc() {
  if (::unshare(CLONE_NEWNS) != 0) return kCannotArrange;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kCannotArrange;
  if (::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) return kCannotArrange;
  return 0;
}

std::size_t HiddenNamesIn(const fs::path& folder) {
  const std::vector<std::string> names = NamesIn(folder);
  return static_cast<std::size_t>(std::count_if(
      names.begin(), names.end(), [](const std::string& name) { return name.starts_with(".pixolo-"); }));
}

// Staged files have no names until their commit where the system allows;
// where it does not, they are hidden named files. Either way the commit, a
// write that fails and a discard end with the same files.
TEST(StagedFiles, TemporariesWithoutNamesOrNamedWhereThereAreNone) {
  struct Case {
    const char* name;
    std::function<int()> arrange;  // in the child, before anything is staged
    std::size_t namedWhileStaged;
  };
  const Case cases[] = {
      {"files without names", [] { return 0; }, 0},
      {"file system without them", [] { return RefuseUnnamedFiles(EOPNOTSUPP); }, 2},
      {"system that takes the flag for a folder", [] { return RefuseUnnamedFiles(EISDIR); }, 2},
      {"system that refuses the flag", [] { return RefuseUnnamedFiles(EINVAL); }, 2},
      {"old system that finds nothing", [] { return RefuseUnnamedFiles(ENOENT); }, 2},
      {"no /proc to name them by", HideProc, 2},
  };
  const std::vector<uint8_t> payload = Payload(30351);
  std::vector<std::string> skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.namedWhileStaged == 0 && !UnnamedFilesIn(dir.path())) {
      skipped.push_back(c.name);
      continue;
    }
    const std::string replaced = dir.File("a.S60");
    WriteBytes(replaced, kEarlier);
    ASSERT_EQ(::chmod(replaced.c_str(), 0640), 0);
    const ChildOutcome outcome = RunInChild([&](std::string& reply) {
      if (const int arranged = c.arrange(); arranged != 0) return arranged;
      const auto size = static_cast<int32_t>(payload.size());
      StagedFiles staged;
      if (!staged.Stage(replaced, payload.data(), size).ok() ||
          !staged.Stage(dir.File("b.S61"), payload.data(), 300).ok()) {
        return 4;
      }
      reply = std::to_string(HiddenNamesIn(dir.path())) + " named|";
      reply += Outcome(staged.Commit());
      if (!staged.Stage(dir.File("c.S62"), payload.data(), 300).ok()) return 5;
      staged.Discard();
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{1000, 1000};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
      reply += "|" + Outcome(staged.Stage(dir.File("d.S63"), payload.data(), size));
      return 0;
    });
    if (outcome.exitCode == kCannotArrange) {
      skipped.push_back(c.name);
      continue;
    }
    ASSERT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.text, std::to_string(c.namedWhileStaged) + " named|written|refused");
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"a.S60", "b.S61"}));
    EXPECT_EQ(ReadBytes(replaced), payload);
    EXPECT_EQ(ReadBytes(dir.File("b.S61")), std::vector<uint8_t>(payload.begin(), payload.begin() + 300));
    struct stat info {};
    ASSERT_EQ(::stat(replaced.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
  }
  if (!skipped.empty()) {
    std::string names;
    for (const std::string& name : skipped) names += " [" + name + "]";
    GTEST_SKIP() << "cases that this system cannot arrange:" << names;
  }
}

// Files without names go with the process however it ends, even killed.
TEST(StagedFiles, ProcessKilledWhileFilesAreStagedLeavesNoTemporary) {
  TempDir dir;
  if (!UnnamedFilesIn(dir.path())) GTEST_SKIP() << "no files without names in " << dir.path();
  WriteBytes(dir.File("a.S60"), kEarlier);
  const std::vector<uint8_t> payload = Payload(30351);
  const ChildOutcome outcome = RunInChild([&](std::string&) {
    StagedFiles staged;
    if (!staged.Stage(dir.File("a.S60"), payload.data(), 30351).ok()) return 1;
    if (!staged.Stage(dir.File("b.S61"), payload.data(), 30351).ok()) return 1;
    ::raise(SIGKILL);
    return 0;
  });
  EXPECT_FALSE(outcome.exitedNormally);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.S60"});
  EXPECT_EQ(ReadBytes(dir.File("a.S60")), kEarlier);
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
