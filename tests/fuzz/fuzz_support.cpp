#include "tests/fuzz/fuzz_support.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace pixolo::fuzz {

namespace {

// The scratch folder, kept until the process exits.
const std::string* scratchFolder = nullptr;

void RemoveScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(*scratchFolder, ignored);
}

}  // namespace

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s %s\n", program_invocation_short_name, what, detail.c_str());
  std::abort();
}

std::string MakeScratchFolder(const char* name) {
  std::error_code error;
  std::filesystem::path base = "/dev/shm";
  if (!std::filesystem::is_directory(base, error)) base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / ("pixolo-" + std::string(name) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make a scratch folder", pattern);
  scratchFolder = new std::string(pattern);
  std::atexit(RemoveScratchFolder);
  return pattern;
}

int CreateFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Fail("cannot make the file", path);
  return fd;
}

void RewriteFile(int fd, const uint8_t* bytes, std::size_t length) {
  if (::ftruncate(fd, static_cast<off_t>(length)) != 0) Fail("cannot size the file");
  std::size_t done = 0;
  while (done < length) {
    const ssize_t put = ::pwrite(fd, bytes + done, length - done, static_cast<off_t>(done));
    if (put <= 0) Fail("cannot write the file");
    done += static_cast<std::size_t>(put);
  }
}

ConversionResult LoaderPlanes::Unpack(const uint8_t* bytes, int32_t length, bool interlace) {
  return UnpackSource(bytes, length, interlace, size, workGrid, previewBitmap, checkBitmap);
}

}  // namespace pixolo::fuzz
