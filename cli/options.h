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

// Reads the arguments after the program name, following the GNU conventions
// (getopt_long): options and files may be mixed; "--" makes every later
// argument a file; a long option may be shortened to any unique beginning;
// its value follows as the next argument or after '=' (--colours=3), a short
// option's value as the next argument or glued to it (-o DIR, -oDIR).
// Values are case-insensitive.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help, in the program's language.
std::string HelpText();

}  // namespace pixolo::cli
