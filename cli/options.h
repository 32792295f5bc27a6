// The terminal converter's command line.
#pragma once

#include <string>
#include <vector>

#include "job/batch.h"

namespace pixolo::cli {

using job::BatchOptions;

struct CommandLine {
  enum class Action { kConvert, kHelp, kVersion, kUsageError };
  Action action = Action::kConvert;
  BatchOptions options;
  std::vector<std::string> files;
  // For kUsageError: what was wrong, one line.
  std::string error;
};

// Reads the arguments after the program name. Options and files may be
// mixed; "--" makes every later argument a file. Each option takes its value
// as the next argument or after '=' (--colours=3, -o DIR).
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help.
const char* HelpText();

}  // namespace pixolo::cli
