// The command line that both faces read: the conversion options (those the
// dialog has a control for), --help, --version and "--", with the options
// of one face only given by that face.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "job/conversion_options.h"
#include "job/output_paths.h"

namespace pixolo::job {

// An option that only one face takes. Its id is its short option's letter,
// or a number from kFirstFaceOptionId up for an option that is long only.
struct FaceOption {
  const char* name;  // the long name, without "--"
  bool takesValue;
  int id;
};

inline constexpr int kFirstFaceOptionId = 512;

// What a face's own option says; returns "" or the usage error, in the
// program's language. `name` is the option as it was typed (--jobs, -j).
using FaceOptionHandler =
    std::function<std::string(int id, const std::string& name, const std::string& value)>;

// The options both faces take, applied over the start values.
struct StartOptions {
  ConversionOptions conversion;
  OutputOptions output;  // the check bitmap only; the output folder is a face's own
  // At least one of these options was given.
  bool given = false;
};

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  StartOptions options;
  std::vector<std::string> files;
  // For kUsageError: what was wrong, one line, in the program's language.
  std::string error;
};

// Reads the arguments after the program name, following the GNU conventions
// (getopt_long): options and files may be mixed; "--" makes every later
// argument a file, and a lone "-" is a file; a long option may be shortened
// to any unique beginning; its value follows as the next argument or after
// '=' (--colours=3), a short option's value as the next argument or glued to
// it (-o DIR, -oDIR). Values are case-insensitive. `faceShortOptions` names
// the face's short options as getopt does ("o:j:k"); each of `faceOptions`
// goes to `apply` in the order given. An empty file list is not refused
// here.
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             std::span<const FaceOption> faceOptions = {},
                             const char* faceShortOptions = "",
                             const FaceOptionHandler& apply = {});

// A value of the option's own words `on` and `off` (yes/no or on/off), or
// true/false or 1/0, whatever their case.
std::optional<bool> ParseSwitch(const std::string& value, const char* on, const char* off);

// A decimal number from `low` to `high` (both below 1000), digits only.
std::optional<int32_t> ParseNumber(const std::string& value, int32_t low, int32_t high);

// The usage error of an option's value: `format` names the option (%1$s) and
// the value refused (%2$s).
std::string RefusedValue(const char* format, const std::string& name, const std::string& value);

// The help's list of the options both faces take, in the program's language:
// "Options (default in brackets):" and the conversion options with the
// check bitmap.
std::string ConversionOptionsHelp();
// The help's lines of -h, -V and "--".
std::string CommonOptionsHelp();

}  // namespace pixolo::job
