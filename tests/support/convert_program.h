// Runs of the terminal converter pixolo-convert as a program, for its tests.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/scratch_files.h"

namespace pixolo::test {

struct RunResult {
  int status = -1;        // exit status, -1 when the program did not exit normally
  bool timedOut = false;  // killed at the deadline
  std::string out;
  std::string err;

  std::vector<std::string> OutLines() const;
};

// Where the program's standard output goes.
enum class Output {
  kCaught,  // a file, read into RunResult::out
  kFull,    // /dev/full: every write fails
  kClosed,  // no open descriptor
};

// Runs pixolo-convert in `folder` with `args`, catching its output in files
// of the folder that are removed again. A program still running after
// `deadline` is killed. A program that cannot be started fails the test.
RunResult RunConvert(const TempDir& folder, const std::vector<std::string>& args,
                     std::chrono::milliseconds deadline = std::chrono::seconds(60),
                     Output output = Output::kCaught);

}  // namespace pixolo::test
