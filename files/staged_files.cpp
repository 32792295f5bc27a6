#include "files/staged_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>

#include "files/file_names.h"

namespace pixolo {

namespace {

WriteResult CannotCreate(const std::string& path, int systemError) {
  return {FileError::kCannotCreate, systemError, path};
}

bool WriteFully(int fd, const uint8_t* bytes, int64_t length) {
  int64_t done = 0;
  while (done < length) {
    const std::size_t chunk = static_cast<std::size_t>(
        std::min<int64_t>(length - done, int64_t{1} << 30));
    const ssize_t put = ::write(fd, bytes + done, chunk);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) {
      errno = EIO;
      return false;
    }
    done += put;
  }
  return true;
}

// A short name in the target's folder that no other writer of this process
// or of another one picks at the same moment. It does not grow with the
// target's name, so a target whose name is near the system's limit still has
// room for its temporary file.
std::string TemporaryNameIn(const std::string& folder, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const unsigned serial = counter.fetch_add(1, std::memory_order_relaxed);
  return folder + "/.pixolo-" + std::to_string(::getpid()) + "-" + std::to_string(serial) + "-" +
         std::to_string(attempt) + ".tmp";
}

// The name under which the system shows the file open as `descriptor`;
// linking it with AT_SYMLINK_FOLLOW gives a file without a name one.
std::string DescriptorPath(int descriptor) {
  return "/proc/self/fd/" + std::to_string(descriptor);
}

// What became of an attempt to open a file without a name.
constexpr int kNoUnnamedFiles = -2;  // the folder's file system or the system has none

// Opens a new file without a name in `folder`: it exists only as the
// descriptor until it is linked into the folder, so that a process that ends
// in any way, even killed, leaves nothing behind. Returns the descriptor,
// kNoUnnamedFiles where the file system does not have such files or nothing
// can give one a name later (no /proc), or -1 with errno for a folder that
// refuses every new file.
int OpenUnnamed(const std::string& folder) {
#if defined(O_TMPFILE)
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) {
    if (::access(DescriptorPath(fd).c_str(), F_OK) == 0) return fd;
    ::close(fd);
    return kNoUnnamedFiles;
  }
  // Refused by a file system without such files (EOPNOTSUPP), or by a
  // system that does not know the flag (EISDIR, EINVAL, ENOENT): the named
  // way then tells the folder's own reason, if any.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT) {
    return kNoUnnamedFiles;
  }
  return -1;
#else
  (void)folder;
  return kNoUnnamedFiles;
#endif
}

// Creates a new file under a hidden name in `folder`, named in `temporary`.
// Returns its descriptor, or -1 with errno.
int OpenNamed(const std::string& folder, std::string& temporary) {
  for (unsigned attempt = 0; attempt < 16; ++attempt) {
    temporary = TemporaryNameIn(folder, attempt);
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

StagedFiles::StagedFiles(StagedFiles&& other) noexcept
    : files_(std::move(other.files_)),
      flushed_(other.flushed_),
      flushFailure_(std::move(other.flushFailure_)) {
  other.files_.clear();
  other.flushed_ = 0;
  other.flushFailure_ = {};
}

StagedFiles& StagedFiles::operator=(StagedFiles&& other) noexcept {
  if (this != &other) {
    Discard();
    files_ = std::move(other.files_);
    flushed_ = other.flushed_;
    flushFailure_ = std::move(other.flushFailure_);
    other.files_.clear();
    other.flushed_ = 0;
    other.flushFailure_ = {};
  }
  return *this;
}

WriteResult StagedFiles::Stage(const std::string& path, const void* buffer, int32_t length) {
  if (path.empty()) return CannotCreate(path, ENOENT);
  if (path.find('\0') != std::string::npos || length < 0) return CannotCreate(path, EINVAL);

  // What is at the name is looked at, not followed: a symbolic link there is
  // replaced like a file, and what it leads to stays as it is. An existing
  // file that may not be written stays as it is too, and a replaced one
  // keeps its permissions. Only files and links are replaced: a folder, a
  // named pipe or a device of that name is left alone.
  mode_t mode = 0666;
  bool keepMode = false;
  struct stat existing {};
  if (::lstat(path.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
    if (S_ISDIR(existing.st_mode)) return CannotCreate(path, EISDIR);
    if (!S_ISREG(existing.st_mode)) return CannotCreate(path, EINVAL);
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
      return CannotCreate(path, errno);
    }
    mode = existing.st_mode & 07777;
    keepMode = true;
  }

  const std::string folder = FolderOf(path);
  std::string temporary;
  int fd = OpenUnnamed(folder);
  if (fd == kNoUnnamedFiles) fd = OpenNamed(folder, temporary);
  if (fd < 0) return CannotCreate(path, errno);

  bool written = WriteFully(fd, static_cast<const uint8_t*>(buffer), length);
  if (written && keepMode) written = ::fchmod(fd, mode) == 0;
  if (!written) {
    const int reason = errno;
    ::close(fd);
    if (!temporary.empty()) ::unlink(temporary.c_str());
    return CannotCreate(path, reason);
  }
#if defined(__linux__)
  // Start writing the bytes to disk now, without waiting, so that the flush
  // at the commit finds them mostly written. Errors show at the flush.
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  files_.push_back({fd, std::move(temporary), path});
  return {};
}

namespace {

// A target being replaced by Commit, and where its earlier file waits until
// every target of the set is in place.
struct Replacement {
  const std::string* target;
  std::string backup;  // empty: there was no earlier file
};

// Keeps the earlier file at `target`, if any, under a hidden name beside it:
// a second link, so the target never goes missing, or where the file system
// has no links, the file renamed. Returns 0 or the system's reason.
int KeepEarlierFile(const std::string& target, std::string& backup) {
  struct stat existing {};
  if (::lstat(target.c_str(), &existing) != 0) return errno == ENOENT ? 0 : errno;
  // What took the target's name since it was staged is not replaced.
  if (S_ISDIR(existing.st_mode)) return EISDIR;
  if (!S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) return EINVAL;
  const std::string folder = FolderOf(target);
  for (unsigned attempt = 0; attempt < 16; ++attempt) {
    backup = TemporaryNameIn(folder, attempt);
    if (::link(target.c_str(), backup.c_str()) == 0) return 0;
    if (errno == EEXIST) continue;
    struct stat taken {};
    if (::lstat(backup.c_str(), &taken) == 0) continue;
    if (::rename(target.c_str(), backup.c_str()) == 0) return 0;
    break;
  }
  const int reason = errno;
  backup.clear();
  return reason;
}

// Puts the earlier file back at the target, or removes the target when
// there was none.
void PutBack(const Replacement& replaced) {
  if (replaced.backup.empty()) {
    ::unlink(replaced.target->c_str());
  } else {
    ::rename(replaced.backup.c_str(), replaced.target->c_str());
  }
}

// Flushes the files open as `descriptors` to disk, all at once: flushes
// under way together share the file system's journal commits and the disk's
// cache flushes, so that a set costs little more than its largest file.
// Returns each file's outcome: 0, or the system's reason.
std::vector<int> FlushTogether(const std::vector<int>& descriptors) {
  const auto flush = [](int descriptor) { return ::fsync(descriptor) == 0 ? 0 : errno; };
  std::vector<int> reasons(descriptors.size(), 0);
  std::vector<std::thread> helpers;
  helpers.reserve(descriptors.size());
  for (std::size_t i = 1; i < descriptors.size(); ++i) {
    try {
      helpers.emplace_back([&reasons, &descriptors, &flush, i] { reasons[i] = flush(descriptors[i]); });
    } catch (const std::system_error&) {
      // No thread to spare: this file is flushed on its own.
      reasons[i] = flush(descriptors[i]);
    }
  }
  if (!descriptors.empty()) reasons[0] = flush(descriptors[0]);
  for (std::thread& helper : helpers) helper.join();
  return reasons;
}

}  // namespace

int StagedFiles::Name(File& file, bool targetFree) {
  if (!file.temporary.empty()) return 0;
  const std::string source = DescriptorPath(file.descriptor);
  int reason = 0;
  // Where nothing is at the target the file takes its name at once. Else
  // (or when something took the name meanwhile) it gets a hidden name first,
  // to be renamed over the target.
  if (targetFree &&
      ::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, file.path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    file.placed = true;
  } else if (targetFree && errno != EEXIST) {
    reason = errno;
  } else {
    const std::string folder = FolderOf(file.path);
    reason = EEXIST;
    for (unsigned attempt = 0; attempt < 16 && reason == EEXIST; ++attempt) {
      file.temporary = TemporaryNameIn(folder, attempt);
      reason = ::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, file.temporary.c_str(),
                        AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
    }
    if (reason != 0) file.temporary.clear();
  }
  ::close(file.descriptor);
  file.descriptor = -1;
  return reason;
}

void StagedFiles::Drop(File& file) {
  if (file.descriptor >= 0) ::close(file.descriptor);
  file.descriptor = -1;
  if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
  file.temporary.clear();
}

WriteResult StagedFiles::Flush() {
  std::vector<int> descriptors;
  for (std::size_t i = flushed_; i < files_.size(); ++i) descriptors.push_back(files_[i].descriptor);
  const std::vector<int> reasons = FlushTogether(descriptors);
  // A file with a name is done with its descriptor now; one without keeps it
  // until it is linked into its folder.
  for (std::size_t i = 0; i < reasons.size(); ++i) {
    File& file = files_[flushed_ + i];
    int reason = reasons[i];
    if (!file.temporary.empty()) {
      if (::close(file.descriptor) != 0 && reason == 0) reason = errno;
      file.descriptor = -1;
    }
    if (reason != 0 && flushFailure_.ok()) flushFailure_ = CannotCreate(file.path, reason);
  }
  flushed_ = files_.size();
  return flushFailure_;
}

WriteResult StagedFiles::Commit() {
  // Every file reaches the disk before any target changes.
  WriteResult result = Flush();
  std::vector<File> files = std::move(files_);
  files_.clear();
  flushed_ = 0;
  flushFailure_ = {};

  // Then the targets are replaced one after another, each earlier file kept
  // aside until the last is in place. A failure puts every earlier file back.
  std::vector<Replacement> replaced;
  replaced.reserve(files.size());
  for (File& file : files) {
    if (!result.ok()) break;
    Replacement next{&file.path, {}};
    int reason = KeepEarlierFile(file.path, next.backup);
    if (reason == 0) reason = Name(file, next.backup.empty());
    if (reason == 0 && !file.placed) {
      if (::rename(file.temporary.c_str(), file.path.c_str()) == 0) {
        file.temporary.clear();
      } else {
        reason = errno;
        // The target still holds its earlier file, under one name or the other.
        struct stat left {};
        if (!next.backup.empty() && ::lstat(file.path.c_str(), &left) != 0) {
          ::rename(next.backup.c_str(), file.path.c_str());
        } else if (!next.backup.empty()) {
          ::unlink(next.backup.c_str());
        }
      }
    }
    if (reason != 0) {
      result = CannotCreate(file.path, reason);
      break;
    }
    replaced.push_back(std::move(next));
  }

  if (result.ok()) {
    for (const Replacement& done : replaced) {
      if (!done.backup.empty()) ::unlink(done.backup.c_str());
    }
    return result;
  }
  for (auto done = replaced.rbegin(); done != replaced.rend(); ++done) PutBack(*done);
  for (std::size_t i = replaced.size(); i < files.size(); ++i) Drop(files[i]);
  return result;
}

void StagedFiles::Discard() {
  for (File& file : files_) Drop(file);
  files_.clear();
  flushed_ = 0;
  flushFailure_ = {};
}

WriteResult WriteWholeFile(const std::string& path, const void* buffer, int32_t length) {
  StagedFiles staged;
  const WriteResult result = staged.Stage(path, buffer, length);
  if (!result.ok()) return result;
  return staged.Commit();
}

}  // namespace pixolo
