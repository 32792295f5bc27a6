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

RunResult RunConvert(const TempDir& folder, const std::vector<std::string>& args,
                     std::chrono::milliseconds deadline, Output output, const Locale& locale) {
  return RunProgram(PIXOLO_CONVERT_PATH, folder, args, deadline, output, locale);
}

RunResult RunProgram(const std::string& program, const TempDir& folder,
                     const std::vector<std::string>& args, std::chrono::milliseconds deadline,
                     Output output, const Locale& locale) {
  const std::filesystem::path outPath = folder.path() / ".stdout";
  const std::filesystem::path errPath = folder.path() / ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
  const int flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (output == Output::kCaught) {
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), flags, 0644);
  } else if (output == Output::kFull) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addclose(&actions, 1);
  }
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), flags, 0644);
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);

  RunResult run;
  pid_t pid = 0;
  ProgramEnvironment environment(locale);
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environment.get());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program;
    return run;
  }
  int wait = 0;
  rusage usage{};
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const pid_t done = ::wait4(pid, &wait, WNOHANG, &usage);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() >= end) {
      run.timedOut = true;
      ::kill(pid, SIGKILL);
      while (::wait4(pid, &wait, 0, &usage) < 0 && errno == EINTR) {
      }
      break;
    }
    ::usleep(2000);
  }
  if (WIFEXITED(wait)) run.status = WEXITSTATUS(wait);
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peakKilobytes = usage.ru_maxrss;
  run.out = ReadText(outPath);
  run.err = ReadText(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return run;
}

}  // namespace pixolo::test
