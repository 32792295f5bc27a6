// The terminal converter's command line.
#pragma once

#include <string>
#include <vector>

#include "engine/image_converter.h"

namespace pixolo::cli {

struct BatchOptions {
  ConversionSettings settings;
  bool checkBitmap = false;
  // Empty: outputs go beside each source file.
  std::string outputDir;
  // Files converted at the same time, each on its own thread; 0: one per
  // processor core.
  int32_t jobs = 0;
};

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
