// The dialog's command line: files to open, --help, --version and "--".
// Read before the window system is touched, so that --help and --version
// work without a display.
#pragma once

#include <string>
#include <vector>

namespace pixolo {

struct DialogCommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  // The files to put into the list, in the order given, as given.
  std::vector<std::string> files;
  // For kUsageError: what is wrong, in one line, in the program's language.
  std::string error;
};

// Every argument is a file except "--help", "--version", and "--", after
// which every argument is a file. A lone "-" is a file; any other argument
// that starts with "-" before "--" is an unknown option.
DialogCommandLine ParseDialogCommandLine(const std::vector<std::string>& args);

// What `pixolo --help` prints, in the program's language.
const char* DialogHelpText();

}  // namespace pixolo
