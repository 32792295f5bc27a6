// Runs of the terminal converter pixolo-convert as a program, for its tests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_files.h"

namespace pixolo::test {

// The locale variables a program that a test runs gets, "NAME=value" each,
// and any other variable the test sets for it.
using Locale = std::vector<std::string>;
// The C locale: the program's own texts (English usage, Japanese messages)
// and the system's in English, whatever the machine's settings.
inline const Locale kCLocale = {"LC_ALL=C"};

// The environment of a program that a test runs: the test's own, with its
// locale variables (LANGUAGE, LANG, LC_*) and those that `locale` sets
// replaced by `locale`.
class ProgramEnvironment {
 public:
  explicit ProgramEnvironment(const Locale& locale = kCLocale);
  // For posix_spawn and execve.
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};


struct RunResult {
  int status = -1;        // exit status, -1 when the program did not exit normally
  int signal = 0;         // the signal that ended a program that did not exit
  bool timedOut = false;  // killed at the deadline
  std::string out;
  std::string err;
  double cpuSeconds = 0;   // the processor time it took, user and system
  long peakKilobytes = 0;  // its largest resident size

  std::vector<std::string> OutLines() const;
};

// Where the program's standard output goes.
enum class Output {
  kCaught,  // a file, read into RunResult::out
  kFull,    // /dev/full: every write fails
  kClosed,  // no open descriptor
};

// How pixolo-convert is started besides its arguments.
struct ProgramStart {
  // The program: a copy of pixolo-convert elsewhere; empty: the one built.
  std::string program = {};
  Output output = Output::kCaught;
  Locale locale = kCLocale;
  // The largest file the program may write (its RLIMIT_FSIZE), in bytes;
  // 0: no other limit than the test's own.
  uint64_t fileSizeLimit = 0;
};

// pixolo-convert started in `folder` with `args`, its output caught in files
// of the folder that are removed again, for tests that act on the program
// while it runs. A program that cannot be started fails the test.
class ConvertProcess {
 public:
  ConvertProcess(const TempDir& folder, const std::vector<std::string>& args,
                 const ProgramStart& start = {});
  ~ConvertProcess();
  ConvertProcess(const ConvertProcess&) = delete;
  ConvertProcess& operator=(const ConvertProcess&) = delete;

  // The process id; 0 when the program could not be started.
  pid_t pid() const { return pid_; }
  // What the program has written on its standard output so far.
  std::string OutSoFar() const;
  // Waits until the program ends; a program still running after `deadline`
  // is killed. Its status is -1 when it did not exit normally, and
  // `signal` tells the signal that ended it.
  RunResult Wait(std::chrono::milliseconds deadline = std::chrono::seconds(60));

 private:
  std::filesystem::path outPath_;
  std::filesystem::path errPath_;
  pid_t pid_ = 0;
};

// Runs pixolo-convert in `folder` with `args` under `locale`, catching its
// output in files of the folder that are removed again. A program still
// running after `deadline` is killed. A program that cannot be started fails
// the test.
RunResult RunConvert(const TempDir& folder, const std::vector<std::string>& args,
                     std::chrono::milliseconds deadline = std::chrono::seconds(60),
                     Output output = Output::kCaught, const Locale& locale = kCLocale);

// The same for the program at `program` (a copy of pixolo-convert
// elsewhere; empty: the one built).
RunResult RunProgram(const std::string& program, const TempDir& folder,
                     const std::vector<std::string>& args,
                     std::chrono::milliseconds deadline = std::chrono::seconds(60),
                     Output output = Output::kCaught, const Locale& locale = kCLocale);

}  // namespace pixolo::test
