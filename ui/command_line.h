// The dialog's command line: the conversion options that pixolo-convert
// takes too (the window's start state), files to open, --help, --version and
// "--". Read before the window system is touched, so that --help and
// --version work without a display.
#pragma once

#include <string>
#include <vector>

#include "job/command_line.h"

namespace pixolo {

struct DialogCommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  // The controls' states the options ask for; `options.given` is false
  // when no option was given.
  job::StartOptions options;
  // The files to put into the list, in the order given, as given.
  std::vector<std::string> files;
  // For kUsageError: what is wrong, in one line, in the program's language.
  std::string error;
};

// Reads the arguments as pixolo-convert reads its own (job::ParseCommandLine)
// with the conversion options, --help and --version only: the same names,
// values and usage errors. A lone "-" is a file, and so is every argument
// after "--". No file is no error: the list starts empty.
DialogCommandLine ParseDialogCommandLine(const std::vector<std::string>& args);

// What `pixolo --help` prints, in the program's language.
std::string DialogHelpText();

}  // namespace pixolo
