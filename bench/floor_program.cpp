// The floor of a whole pixolo-convert run: a program that does only what any
// converter of one file must do, with nothing converted. It reads the
// picture whole, then writes each output as pixolo-convert does (staged in
// the output folder, flushed to disk, renamed over its target), each of the
// size given, filled with a byte of the picture so the work cannot be
// skipped.
//
//   pixolo_floor_program PICTURE OUTPUT_FOLDER SIZE...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t put = ::write(fd, bytes, length);
    if (put <= 0) return false;
    bytes += put;
    length -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: pixolo_floor_program PICTURE OUTPUT_FOLDER SIZE...\n", stderr);
    return 2;
  }
  const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (in < 0 || ::fstat(in, &info) != 0) return 1;
  std::vector<char> picture(static_cast<std::size_t>(info.st_size));
  for (std::size_t done = 0; done < picture.size();) {
    const ssize_t got = ::read(in, picture.data() + done, picture.size() - done);
    if (got <= 0) return 1;
    done += static_cast<std::size_t>(got);
  }
  ::close(in);

  const std::string folder = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::size_t size = std::strtoul(argv[i], nullptr, 10);
    const std::vector<char> bytes(size, picture.empty() ? 0 : picture[picture.size() / 2]);
    const std::string target = folder + "/floor" + std::to_string(i - 3);
    const std::string temporary = folder + "/.floor.tmp";
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0 || !WriteAll(out, bytes.data(), bytes.size()) || ::fsync(out) != 0 ||
        ::close(out) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
      return 1;
    }
  }
  return 0;
}
