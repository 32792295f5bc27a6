#include "tests/test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "job/messages.h"

extern char** environ;

namespace pixolo {

void PrintTo(FileError error, std::ostream* out) {
  *out << "FileError " << static_cast<int>(error) << " \"" << job::Message(error) << "\"";
}

void PrintTo(const ConversionResult& result, std::ostream* out) {
  *out << "LoadError " << static_cast<int>(result.error) << " \"" << job::Message(result) << "\"";
}

void PrintTo(const WriteResult& result, std::ostream* out) {
  PrintTo(result.error, out);
  if (!result.ok()) *out << " at " << result.path << ": " << std::strerror(result.systemError);
}

}  // namespace pixolo

namespace pixolo::test {

void PutUint32(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetUint32(const std::vector<uint8_t>& bytes, std::size_t offset) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes.at(offset + i)) << (8 * i);
  return value;
}

std::vector<VectorLevel> RunnableLevels() {
  std::vector<VectorLevel> levels;
  for (VectorLevel level : {VectorLevel::kScalar, VectorLevel::kSse2, VectorLevel::kAvx2}) {
    if (CanRun(level)) levels.push_back(level);
  }
  return levels;
}

std::string MissingLevels() {
  std::string missing;
  for (VectorLevel level : {VectorLevel::kScalar, VectorLevel::kSse2, VectorLevel::kAvx2}) {
    if (CanRun(level)) continue;
    missing += (missing.empty() ? "" : ", ") + std::string(NameOf(level));
  }
  return missing;
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool UnnamedFilesIn(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void* RecordingAllocator::Allocate(uint32_t byteCount) {
  requests.push_back(byteCount);
  if (onAllocate) onAllocate();
  if (std::find(refuse.begin(), refuse.end(), byteCount) != refuse.end()) return nullptr;
  void* block = std::malloc(byteCount);
  taken.push_back(block);
  return block;
}

void RecordingAllocator::Free(void* block) {
  freed.push_back(block);
  std::free(block);
}

ChildOutcome RunInChild(const std::function<int(std::string& reply)>& body) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    return {};
  }
  if (pid == 0) {
    ::close(channel[0]);
    std::string reply;
    const int code = body(reply);
    const char* p = reply.data();
    std::size_t left = reply.size();
    while (left > 0) {
      const ssize_t put = ::write(channel[1], p, left);
      if (put <= 0) break;
      p += put;
      left -= static_cast<std::size_t>(put);
    }
    ::_exit(code);
  }
  ::close(channel[1]);
  ChildOutcome outcome;
  char buffer[512];
  for (;;) {
    const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    outcome.text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.exitedNormally = WIFEXITED(status);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace pixolo::test
