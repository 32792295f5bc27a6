// What the end-to-end runs of pixolo-convert share.
#include "tests/cli/cli_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

namespace pixolo::test {

namespace fs = std::filesystem;

RunResult RunWithErrorsOn(const TempDir& folder, const std::vector<std::string>& args,
                          bool terminal, unsigned short columns, const Locale& locale,
                          const WhileRunning& whileRunning) {
  RunResult run;
  int reader = -1;
  int writer = -1;
  if (terminal) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 24;
    if (::openpty(&reader, &writer, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return run;
    }
    // Bytes as the program wrote them, without "\n" made "\r\n".
    termios mode{};
    ::tcgetattr(writer, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(writer, TCSANOW, &mode);
  } else {
    int ends[2];
    if (::pipe(ends) != 0) {
      ADD_FAILURE() << "no pipe";
      return run;
    }
    reader = ends[0];
    writer = ends[1];
  }
  const fs::path outPath = folder.path() / ".stdout";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, writer, 2);
  posix_spawn_file_actions_addclose(&actions, writer);
  posix_spawn_file_actions_addclose(&actions, reader);
  std::vector<std::string> all = {PIXOLO_CONVERT_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ProgramEnvironment environment(locale);
  const int spawned =
      posix_spawn(&pid, PIXOLO_CONVERT_PATH, &actions, nullptr, argv.data(), environment.get());
  posix_spawn_file_actions_destroy(&actions);
  ::close(writer);
  if (spawned == 0) {
    // Until the last writer is gone (end of file on a pipe, EIO on a
    // pseudo-terminal), or the program is killed at the deadline.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buffer[4096];
    for (;;) {
      pollfd waiting = {reader, POLLIN, 0};
      if (::poll(&waiting, 1, 100) == 0) {
        if (std::chrono::steady_clock::now() < end) continue;
        run.timedOut = true;
        ::kill(pid, SIGKILL);
        break;
      }
      const ssize_t got = ::read(reader, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      run.err.append(buffer, static_cast<std::size_t>(got));
      if (whileRunning) whileRunning(pid, run.err);
    }
    int wait = 0;
    while (::waitpid(pid, &wait, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wait)) run.status = WEXITSTATUS(wait);
  } else {
    ADD_FAILURE() << "cannot start " << PIXOLO_CONVERT_PATH;
  }
  ::close(reader);
  run.out = ReadText(outPath);
  fs::remove(outPath);
  return run;
}

void CliTest::Picture(const std::string& name, int width, int height) {
  WriteBytes(dir.File(name), MakeBmp(width, height, [](int x, int y) {
               return Rgb{static_cast<uint8_t>(16 * x), static_cast<uint8_t>(30 * y), 200};
             }));
}

void CliTest::ExpectPageImage(const std::string& name) {
  const std::vector<uint8_t> page = ReadBytes(dir.File(name));
  ASSERT_EQ(page.size(), 30351u) << name;
  EXPECT_EQ(std::vector<uint8_t>(page.begin(), page.begin() + 7),
            (std::vector<uint8_t>{0xFE, 0x00, 0x00, 0x87, 0x76, 0x00, 0x00}))
      << name;
}

std::string PictureName(int n, const char* extension) {
  std::string name = "p";
  name += std::to_string(n);
  name += extension;
  return name;
}

void VariedPictures(const TempDir& dir, int count) {
  for (int n = 0; n < count; ++n) {
    const int width = 8 + 4 * ((n * 37) % 100);
    const int height = 8 + (n * 53) % 200;
    WriteBytes(dir.File(PictureName(n, ".bmp")), MakeBmp(width, height, [n](int x, int y) {
                 return Rgb{static_cast<uint8_t>(x * (n + 3)), static_cast<uint8_t>(y * 7 + n * 20),
                            static_cast<uint8_t>((x ^ y) * 5)};
               }));
  }
}

int Columns(const std::string& text) {
  int columns = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;
    columns += c >= 0xE0 ? 2 : 1;
  }
  return columns;
}

std::vector<Rgb> ShownByGraphic6Pages(const std::vector<std::vector<uint8_t>>& pages, int width,
                                      int rows) {
  std::vector<Rgb> dots;
  for (int y = 0; y < rows; ++y) {
    const std::vector<uint8_t>& page = pages[pages.size() == 2 ? y % 2 : 0];
    for (int x = 0; x < width; ++x) {
      const uint8_t packed = page.at(7 + 256 * static_cast<std::size_t>(y / 2) + x / 2);
      const int index = x % 2 == 0 ? packed >> 4 : packed & 15;
      const uint8_t first = page.at(64135 + 2 * index);
      const uint8_t second = page.at(64136 + 2 * index);
      auto rgb8 = [](int level) { return static_cast<uint8_t>(level * 255 / 7); };
      dots.push_back({rgb8(first >> 4 & 7), rgb8(second & 7), rgb8(first & 7)});
    }
  }
  return dots;
}

std::vector<Rgb> CheckBitmapDots(const std::vector<uint8_t>& bmp) {
  const int width = static_cast<int>(GetUint32(bmp, 18));
  const int rows = static_cast<int>(GetUint32(bmp, 22));
  std::vector<Rgb> dots;
  for (int y = 0; y < rows; ++y) {
    const std::size_t row = 54 + 3 * static_cast<std::size_t>(width) * (rows - 1 - y);
    for (int x = 0; x < width; ++x) {
      const std::size_t at = row + 3 * static_cast<std::size_t>(x);
      dots.push_back({bmp.at(at + 2), bmp.at(at + 1), bmp.at(at)});
    }
  }
  return dots;
}

}  // namespace pixolo::test
