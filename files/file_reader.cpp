#include "files/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "files/file_names.h"
#include "files/scratch_pool.h"

namespace pixolo {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing file is told apart from every other reason an open fails: the
// file is "not found" only when the folder it should be in exists.
FileError OpenFailure(int error, const std::string& path) {
  if (error == ENOENT && !path.empty() && IsDirectory(FolderOf(path))) {
    return FileError::kNotFound;
  }
  return FileError::kCannotOpen;
}

// Reads from `offset` until `length` bytes have arrived, the file ends, or
// the system reports an error. Returns the number of bytes read, or -1 on an
// error.
int64_t ReadFully(int fd, int64_t offset, uint8_t* block, int64_t length) {
  int64_t done = 0;
  while (done < length) {
    const std::size_t chunk = static_cast<std::size_t>(
        std::min<int64_t>(length - done, int64_t{1} << 30));
    const ssize_t got = ::pread(fd, block + done, chunk, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace

InputFile::~InputFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

FileError InputFile::Open(const std::string& path) {
  // The system would stop the name at a zero byte and open another file.
  if (path.find('\0') != std::string::npos) return FileError::kCannotOpen;
  if (descriptor_ >= 0) ::close(descriptor_);
  // O_NONBLOCK keeps a named pipe without a writer from holding the open;
  // only regular files are read.
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor_ < 0) return OpenFailure(errno, path);
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0 || !S_ISREG(info.st_mode)) return FileError::kCannotOpen;
  // A regular file is read in the ordinary blocking way.
  const int flags = ::fcntl(descriptor_, F_GETFL);
  if (flags != -1) ::fcntl(descriptor_, F_SETFL, flags & ~O_NONBLOCK);
  size_ = info.st_size;
  return FileError::kNone;
}

int64_t InputFile::ReadAt(int64_t offset, uint8_t* into, int64_t length) const {
  return ReadFully(descriptor_, offset, into, length);
}

ReadResult ReadWholeFile(ScratchPool& pool, const std::string& path, int32_t slack) {
  ReadResult result;
  InputFile file;
  result.error = file.Open(path);
  if (result.error != FileError::kNone) return result;
  if (file.size() > std::numeric_limits<int32_t>::max()) {
    result.error = FileError::kNoMemory;
    return result;
  }
  const int32_t length = static_cast<int32_t>(file.size());
  const uint32_t extra = slack > 0 ? static_cast<uint32_t>(slack) : 0;
  auto* block = static_cast<uint8_t*>(pool(static_cast<uint32_t>(length) + extra));
  if (block == nullptr) {
    result.error = FileError::kNoMemory;
    return result;
  }
  const int64_t got = file.ReadAt(0, block, length);
  if (got != length) {
    result.error = FileError::kReadError;
  }
  if (extra > 0) {
    std::memset(block + length, 0, extra);
  }
  result.block = block;
  result.length = length;
  return result;
}

}  // namespace pixolo
