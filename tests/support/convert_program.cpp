#include "tests/support/convert_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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
    const auto setHere = [&](const std::string& entry) {
      return std::string_view(entry).substr(0, entry.find('=')) == name;
    };
    if (std::any_of(locale.begin(), locale.end(), setHere)) continue;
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
  const std::string program = start.program.empty() ? PIXOLO_CONVERT_PATH : start.program;
  std::vector<std::string> all = {program};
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
      posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environment.get());
  if (limited) ::setrlimit(RLIMIT_FSIZE, &own);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = 0;
    ADD_FAILURE() << "cannot start " << program;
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
  rusage usage{};
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const pid_t done = ::wait4(pid_, &wait, WNOHANG, &usage);
    if (done == pid_ || (done < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() >= end) {
      run.timedOut = true;
      ::kill(pid_, SIGKILL);
      while (::wait4(pid_, &wait, 0, &usage) < 0 && errno == EINTR) {
      }
      break;
    }
    ::usleep(2000);
  }
  pid_ = 0;
  if (WIFEXITED(wait)) run.status = WEXITSTATUS(wait);
  if (WIFSIGNALED(wait)) run.signal = WTERMSIG(wait);
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peakKilobytes = usage.ru_maxrss;
  run.out = ReadText(outPath_);
  run.err = ReadText(errPath_);
  std::filesystem::remove(outPath_);
  std::filesystem::remove(errPath_);
  return run;
}

RunResult RunConvert(const TempDir& folder, const std::vector<std::string>& args,
                     std::chrono::milliseconds deadline, Output output, const Locale& locale) {
  return RunProgram({}, folder, args, deadline, output, locale);
}

RunResult RunProgram(const std::string& program, const TempDir& folder,
                     const std::vector<std::string>& args, std::chrono::milliseconds deadline,
                     Output output, const Locale& locale) {
  ProgramStart start;
  start.output = output;
  start.locale = locale;
  start.program = program;
  ConvertProcess process(folder, args, start);
  return process.Wait(deadline);
}

}  // namespace pixolo::test
