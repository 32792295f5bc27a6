#include "job/command_line.h"

#include <getopt.h>

#include <cstring>

#include "text/ascii.h"
#include "i18n/marker.h"
#include "i18n/translate.h"

namespace pixolo::job {

namespace {

using i18n::Format;
using i18n::Translate;

// What getopt_long returns for each option both faces take: the short
// option's letter, or a number past every character for the options that
// are long only.
enum OptionId : int {
  kFileArgument = 1,  // a FILE among the options, in the order given
  kHelpOption = 'h',
  kVersionOption = 'V',
  kInterlaceOption = 256,
  kColoursOption,
  kColourZeroBlackOption,
  kForceWhiteOption,
  kIntermediateOption,
  kTilesOption,
  kMethodOption,
  kCheckBitmapOption,
  kResizeOption,
};

// '-': every FILE comes back in order as kFileArgument, whatever
// POSIXLY_CORRECT says. ':': a missing value is told apart from an unknown
// option.
constexpr char kCommonShortOptions[] = "-:hV";

// The aliases come right after the name they stand for, with the same id, so
// getopt_long takes a beginning they share for one option. A face's options
// come between these and --help.
constexpr option kConversionOptions[] = {
    {"interlace", required_argument, nullptr, kInterlaceOption},
    {"colours", required_argument, nullptr, kColoursOption},
    {"colors", required_argument, nullptr, kColoursOption},
    {"colour0-black", required_argument, nullptr, kColourZeroBlackOption},
    {"color0-black", required_argument, nullptr, kColourZeroBlackOption},
    {"force-white", required_argument, nullptr, kForceWhiteOption},
    {"intermediate", required_argument, nullptr, kIntermediateOption},
    {"tiles", required_argument, nullptr, kTilesOption},
    {"method", required_argument, nullptr, kMethodOption},
    {"resize", required_argument, nullptr, kResizeOption},
    {"check-bitmap", required_argument, nullptr, kCheckBitmapOption},
};

constexpr option kCommonOptions[] = {
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
};

// A..E, either case.
std::optional<PaletteMode> Method(const std::string& value) {
  if (value.size() != 1) return std::nullopt;
  const char letter = AsciiLower(value)[0];
  if (letter >= 'a' && letter <= 'e') return static_cast<PaletteMode>(letter - 'a');
  return std::nullopt;
}

// The resize mode that --resize's value names.
std::optional<ResizeMode> Resize(const std::string& value) {
  const std::string name = AsciiLower(value);
  if (name == "none") return ResizeMode::kNone;
  if (name == "fit") return ResizeMode::kFit;
  if (name == "fill") return ResizeMode::kFill;
  return std::nullopt;
}

// The long options of one face: the conversion options, the face's own,
// then --help and --version.
class OptionTable {
 public:
  explicit OptionTable(std::span<const FaceOption> faceOptions) {
    options_.assign(std::begin(kConversionOptions), std::end(kConversionOptions));
    for (const FaceOption& face : faceOptions) {
      options_.push_back({face.name, face.takesValue ? required_argument : no_argument, nullptr, face.id});
    }
    options_.insert(options_.end(), std::begin(kCommonOptions), std::end(kCommonOptions));
    options_.push_back({nullptr, 0, nullptr, 0});
  }

  const option* data() const { return options_.data(); }

  // The long option that `typed` (without "--", up to any '=') names: the
  // one of that name, else the first that begins with it.
  const option* Find(const std::string& typed) const {
    const option* found = nullptr;
    for (const option* o = data(); o->name != nullptr; ++o) {
      if (typed == o->name) return o;
      if (found == nullptr && std::strncmp(o->name, typed.c_str(), typed.size()) == 0) found = o;
    }
    return found;
  }

  // Whether the option of this id takes no value.
  bool TakesNoValue(int id) const {
    for (const option* o = data(); o->name != nullptr; ++o) {
      if (o->val == id) return o->has_arg == no_argument;
    }
    return false;
  }

  // The words for an option that getopt_long refused: `result` is what it
  // returned ('?' or ':'), `element` the argument it read last, which is the
  // refused one whenever the option was long. A short option is told by its
  // letter in optopt; a long one sets optopt to 0, or to its id when it was
  // given a value it does not take.
  std::string DescribeRefusal(int result, const std::string& element) const {
    const bool takesNoValue = optopt != 0 && TakesNoValue(optopt);
    const bool isLong = result == ':' ? element.starts_with("--") : optopt == 0 || takesNoValue;
    const auto needsValue = [](const std::string& name) {
      return Format(Translate("option '%s' needs a value"), {name});
    };
    const auto unknown = [](const std::string& name) {
      return Format(Translate("unknown option '%s'"), {name});
    };
    if (!isLong) {
      const std::string name = std::string("-") + static_cast<char>(optopt);
      return result == ':' ? needsValue(name) : unknown(name);
    }
    const std::string typed = element.substr(2, element.find('=') - 2);
    if (typed.empty()) return unknown(element);
    const option* named = Find(typed);
    const std::string name = "--" + std::string(named != nullptr ? named->name : typed);
    if (result == ':') return needsValue(name);
    if (takesNoValue) return Format(Translate("option '%s' takes no value"), {name});
    if (named == nullptr) return unknown("--" + typed);
    // Several options begin with `typed`; aliases are named once.
    std::vector<std::string> meant;
    int lastId = 0;
    for (const option* o = data(); o->name != nullptr; ++o) {
      if (std::strncmp(o->name, typed.c_str(), typed.size()) == 0 && o->val != lastId) {
        meant.push_back(std::string("'--") + o->name + "'");
        lastId = o->val;
      }
    }
    std::string list = meant[0];
    for (std::size_t i = 1; i < meant.size(); ++i) {
      // TRANSLATORS: the start of a list of two or more options, and its end:
      // "'--colours', '--colour0-black' or '--color0-black'".
      list = Format(i + 1 < meant.size() ? Translate("%1$s, %2$s") : Translate("%1$s or %2$s"),
                    {list, meant[i]});
    }
    // TRANSLATORS: %2$s is a list of the options meant, "'--interlace' or
    // '--intermediate'".
    return Format(Translate("option '%1$s' is ambiguous; it could be %2$s"), {"--" + typed, list});
  }

 private:
  std::vector<option> options_;
};

// Sets what the conversion option `id`, given as `name`, says with `value`.
// Returns "" or the usage error.
std::string Apply(int id, const std::string& name, const std::string& value, StartOptions& options) {
  ConversionSettings& settings = options.conversion.settings;
  switch (id) {
    case kInterlaceOption: {
      const std::optional<bool> on = ParseSwitch(value, "on", "off");
      // TRANSLATORS: the usage errors of an option's value: %1$s is the
      // option as it was typed, %2$s the value refused. The values it takes
      // (on, off, yes, no, auto, A to D) stay as they are.
      if (!on) return RefusedValue(Translate("%1$s takes on or off, not '%2$s'"), name, value);
      settings.interlace = *on;
      return {};
    }
    case kColoursOption: {
      const std::optional<int32_t> count = ParseNumber(value, 2, 16);
      if (!count) return RefusedValue(Translate("%1$s takes a number from 2 to 16, not '%2$s'"), name, value);
      settings.colourCount = *count;
      return {};
    }
    case kMethodOption: {
      const std::optional<PaletteMode> mode = Method(value);
      if (!mode) return RefusedValue(Translate("%1$s takes A, B, C, D or E, not '%2$s'"), name, value);
      settings.paletteMode = *mode;
      return {};
    }
    case kResizeOption: {
      const std::optional<ResizeMode> mode = Resize(value);
      if (!mode) return RefusedValue(Translate("%1$s takes none, fit or fill, not '%2$s'"), name, value);
      options.conversion.resize = *mode;
      return {};
    }
    default:
      break;
  }
  const std::optional<bool> yes = ParseSwitch(value, "yes", "no");
  if (!yes) return RefusedValue(Translate("%1$s takes yes or no, not '%2$s'"), name, value);
  switch (id) {
    case kColourZeroBlackOption:
      settings.colourZeroBlack = *yes;
      break;
    case kForceWhiteOption:
      settings.forceWhite = *yes;
      break;
    case kIntermediateOption:
      settings.intermediateColours = *yes;
      break;
    case kTilesOption:
      settings.tiles = *yes;
      break;
    case kCheckBitmapOption:
      options.output.checkBitmap = *yes;
      break;
    default:
      break;
  }
  return {};
}

CommandLine UsageError(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.error = std::move(error);
  return line;
}

bool IsConversionOption(int id) { return id >= kInterlaceOption && id <= kResizeOption; }

}  // namespace

std::optional<bool> ParseSwitch(const std::string& value, const char* on, const char* off) {
  const std::string word = AsciiLower(value);
  if (word == on || word == "true" || word == "1") return true;
  if (word == off || word == "false" || word == "0") return false;
  return std::nullopt;
}

std::optional<int32_t> ParseNumber(const std::string& value, int32_t low, int32_t high) {
  if (value.empty() || value.size() > 3) return std::nullopt;
  int32_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return std::nullopt;
  return n;
}

std::string RefusedValue(const char* format, const std::string& name, const std::string& value) {
  return Format(format, {name, value});
}

std::string ConversionOptionsHelp() {
  // TRANSLATORS: the options' descriptions start in column 27; a
  // description that goes on to a second line starts it there too. Keep
  // the option names and their values (on, off, yes, no, A to D, none,
  // fit, fill) and N as they are.
  return std::string(Translate(
             N_("Options (default in brackets):\n"
                "  --interlace on|off      on: up to 424 lines in two pages; off: up to 212\n"
                "                          lines in one page [on]\n"
                "  --colours N             palette entries, 2 to 16 [4]; also --colors\n"
                "  --colour0-black yes|no  keep palette entry 0 black [yes]; also\n"
                "                          --color0-black\n"
                "  --force-white yes|no    put white into the palette when none was found [no]\n"
                "  --intermediate yes|no   carry part of a dot's colour error into its\n"
                "                          neighbour (intermediate colours) [no]\n"
                "  --tiles yes|no          fill flat areas with fixed dither patterns [no]\n"
                "  --method A|B|C|D|E      how the palette search weighs colours [A]; E, for\n"
                "                          photos: perceptual colours and error diffusion,\n"
                "                          with --intermediate yes unless it is given\n"
                "  --resize none|fit|fill  none: take 24-bit bitmaps as they are; fit: read\n"
                "                          any supported picture and scale it to the largest\n"
                "                          size that fits the screen, keeping its shape as\n"
                "                          the MSX2 shows it; fill: scale it to cover the\n"
                "                          whole screen and keep the centre [none]\n"))) +
         Translate(N_("  --check-bitmap yes|no   also write TEST_NAME.bmp, the result as a 24-bit\n"
                      "                          bitmap, beside the page images [no]\n"));
}

std::string CommonOptionsHelp() {
  return Translate(N_("  -h, --help              show this help and exit\n"
                      "  -V, --version           show the version and exit\n"
                      "  --                      end of the options: every later argument is a FILE\n"));
}

CommandLine ParseCommandLine(const std::vector<std::string>& args, std::span<const FaceOption> faceOptions,
                             const char* faceShortOptions, const FaceOptionHandler& apply) {
  const OptionTable table(faceOptions);
  const std::string shortOptions = std::string(kCommonShortOptions) + faceShortOptions;
  // getopt_long reorders the pointers it is given, never the strings; it
  // wants a program's name in front.
  std::vector<std::string> words = {"pixolo"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  // 0 starts getopt_long afresh, whatever an earlier parse left behind; its
  // own messages are replaced by ours.
  optind = 0;
  opterr = 0;
  CommandLine line;
  bool intermediateGiven = false;
  for (;;) {
    int longIndex = -1;
    const int id = getopt_long(argc, argv.data(), shortOptions.c_str(), table.data(), &longIndex);
    if (id == -1) break;
    if (id == kFileArgument) {
      line.files.emplace_back(optarg);
      continue;
    }
    if (id == '?' || id == ':') return UsageError(table.DescribeRefusal(id, argv[optind - 1]));
    if (id == kHelpOption || id == kVersionOption) {
      line.action = id == kHelpOption ? CommandLine::Action::kHelp : CommandLine::Action::kVersion;
      return line;
    }
    const std::string name = longIndex >= 0 ? std::string("--") + table.data()[longIndex].name
                                            : std::string("-") + static_cast<char>(id);
    const std::string value = optarg != nullptr ? optarg : "";
    std::string error;
    if (IsConversionOption(id)) {
      error = Apply(id, name, value, line.options);
      line.options.given = true;
      if (id == kIntermediateOption) intermediateGiven = true;
    } else if (apply) {
      error = apply(id, name, value);
    }
    if (!error.empty()) return UsageError(error);
  }
  // Method E diffuses its errors unless --intermediate says otherwise.
  ConversionSettings& settings = line.options.conversion.settings;
  if (settings.paletteMode == PaletteMode::kE && !intermediateGiven) settings.intermediateColours = true;
  // After "--".
  for (int i = optind; i < argc; ++i) line.files.emplace_back(argv[static_cast<std::size_t>(i)]);
  return line;
}

}  // namespace pixolo::job
