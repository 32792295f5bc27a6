#include "tests/support/convert_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string_view>

extern char** environ;

namespace pixolo::test {

ProgramEnvironment::ProgramEnvironment(const Locale& locale) {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const std::string_view name = text.substr(0, text.find('='));
    if (name == "LANGUAGE" || name == "LANG" || name.starts_with("LC_")) continue;
    entries_.emplace_back(text);
  }
  entries_.insert(entries_.end(), locale.begin(), locale.end());
  for (std::string& entry : entries_) pointers_.push_back(entry.data());
  pointers_.push_back(nullptr);
}

std::vector<std::string> RunResult::OutLines() const {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ConvertProcess::ConvertProcess(const TempDir& folder, const std::vector<std::string>& args,
                               const ProgramStart& start)
    : outPath_(folder.path() / ".stdout"), errPath_(folder.path() / ".stderr") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
  const int flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (start.output == Output::kCaught) {
    posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), flags, 0644);
  } else if (start.output == Output::kFull) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addclose(&actions, 1);
  }
  posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), flags, 0644);
  std::vector<std::string> all = {PIXOLO_CONVERT_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The program inherits the limit: this process takes it on for the
  // moment of the start only, and writes nothing meanwhile.
  rlimit own{};
  const bool limited = start.fileSizeLimit > 0 && ::getrlimit(RLIMIT_FSIZE, &own) == 0;
  if (limited) {
    const rlimit lower{static_cast<rlim_t>(start.fileSizeLimit), own.rlim_max};
    if (::setrlimit(RLIMIT_FSIZE, &lower) != 0) ADD_FAILURE() << "cannot limit the file size";
  }
  ProgramEnvironment environment(start.locale);
  const int spawned =
      posix_spawn(&pid_, PIXOLO_CONVERT_PATH, &actions, nullptr, argv.data(), environment.get());
  if (limited) ::setrlimit(RLIMIT_FSIZE, &own);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = 0;
    ADD_FAILURE() << "cannot start " << PIXOLO_CONVERT_PATH;
  }
}

ConvertProcess::~ConvertProcess() {
  if (pid_ != 0) Wait(std::chrono::milliseconds(0));
}

std::string ConvertProcess::OutSoFar() const { return ReadText(outPath_); }

RunResult ConvertProcess::Wait(std::chrono::milliseconds deadline) {
  RunResult run;
  if (pid_ == 0) return run;
  int wait = 0;
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const pid_t done = ::waitpid(pid_, &wait, WNOHANG);
    if (done == pid_ || (done < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() >= end) {
      run.timedOut = true;
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &wait, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    ::usleep(2000);
  }
  pid_ = 0;
  if (WIFEXITED(wait)) run.status = WEXITSTATUS(wait);
  if (WIFSIGNALED(wait)) run.signal = WTERMSIG(wait);
  run.out = ReadText(outPath_);
  run.err = ReadText(errPath_);
  std::filesystem::remove(outPath_);
  std::filesystem::remove(errPath_);
  return run;
}

RunResult RunConvert(const TempDir& folder, const std::vector<std::string>& args,
                     std::chrono::milliseconds deadline, Output output, const Locale& locale) {
  ConvertProcess program(folder, args, {output, locale});
  return program.Wait(deadline);
}

}  // namespace pixolo::test
