// The terminal converter's command line.
#pragma once

#include <string>
#include <vector>

#include "job/batch.h"

namespace pixolo::cli {

// When the progress line is drawn on standard error.
enum class ProgressMode {
  kAuto,  // on a terminal, for more than one file
  kYes,   // on a terminal, even for one file
  kNo,    // never
};

// The batch's options and how the terminal converter shows its progress.
struct BatchOptions : job::BatchOptions {
  ProgressMode progress = ProgressMode::kAuto;
};

struct CommandLine {
  enum class Action { kConvert, kHelp, kVersion, kUsageError };
  Action action = Action::kConvert;
  BatchOptions options;
  std::vector<std::string> files;
  // For kUsageError: what was wrong, one line, in the program's language.
  std::string error;
};

// Reads the arguments after the program name as job::ParseCommandLine
// does, with the options only the terminal converter takes: -o, -j, -k and
// --progress. An empty file list is a usage error.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help, in the program's language.
std::string HelpText();

}  // namespace pixolo::cli
