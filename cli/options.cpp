#include "cli/options.h"

#include <getopt.h>

#include <cstring>
#include <optional>

namespace pixolo::cli {

namespace {

constexpr char kHelp[] =
    "Usage: pixolo-convert [options] FILE...\n"
    "Converts 24-bit uncompressed bitmaps into MSX2 GRAPHIC 5 page images (and,\n"
    "above 4 colours, GRAPHIC 6 ones too); with --resize fit or fill it takes the\n"
    "pictures people have: PNG, JPEG, GIF, WebP, TIFF and every kind of BMP.\n"
    "\n"
    "Each FILE, in the order given, is converted and written as BASE.S60 (page 0,\n"
    "the even lines) and, interlaced, BASE.S61 (page 1, the odd lines), where BASE\n"
    "is FILE without the blanks at its end and without its last four characters\n"
    "(its \".bmp\"); with --resize fit or fill, a FILE not ending in .bmp loses\n"
    "its extension instead (photo.jpeg: photo.S60). Both are BSAVE files of\n"
    "30,351 bytes for BLOAD \"NAME\",S on an MSX2. Files of these names are replaced. Two FILEs that would write the same\n"
    "output, or an output folder that does not exist, stop the run before\n"
    "anything is converted.\n"
    "\n"
    "Which files to load: with 2 to 4 colours BASE.S60 (and BASE.S61), in SCREEN 6\n"
    "with BLOAD\"PIC.S60\",S. With 5 to 16 colours each FILE also gets BASE.S70\n"
    "and, interlaced, BASE.S71: GRAPHIC 6 page images of 64,167 bytes holding all\n"
    "16 palette entries, which BASIC loads in SCREEN 7 with BLOAD\"PIC.S70\",S\n"
    "followed by COLOR=RESTORE. The .S60/.S61 are written at every count but show\n"
    "at most 4 colours. With 2 to 4 colours older .S70/.S71 stay as they were.\n"
    "\n"
    "All or nothing: a FILE's outputs (page images, check bitmap) replace the\n"
    "earlier files only once every one of them is written; when one cannot be,\n"
    "none of that FILE's outputs changes and no temporary file is left. The first\n"
    "FILE that fails ends the run, and the outputs of the files before it stay\n"
    "complete; with -k every FILE is tried.\n"
    "\n"
    "Options (default in brackets):\n"
    "  --interlace on|off      on: up to 424 lines in two pages; off: up to 212\n"
    "                          lines in one page [on]\n"
    "  --colours N             palette entries, 2 to 16 [4]; also --colors\n"
    "  --colour0-black yes|no  keep palette entry 0 black [yes]; also\n"
    "                          --color0-black\n"
    "  --force-white yes|no    put white into the palette when none was found [no]\n"
    "  --intermediate yes|no   carry part of a dot's colour error into its\n"
    "                          neighbour (intermediate colours) [no]\n"
    "  --tiles yes|no          fill flat areas with fixed dither patterns [no]\n"
    "  --method A|B|C|D        how the palette search weighs colours [A]\n"
    "  --resize none|fit|fill  none: take 24-bit bitmaps as they are; fit: read\n"
    "                          any supported picture and scale it to the largest\n"
    "                          size that fits the screen, keeping its shape as\n"
    "                          the MSX2 shows it; fill: scale it to cover the\n"
    "                          whole screen and keep the centre [none]\n"
    "  --check-bitmap yes|no   also write TEST_NAME.bmp, the result as a 24-bit\n"
    "                          bitmap, beside the page images [no]\n"
    "  -o, --output-dir DIR    write the outputs into the existing folder DIR,\n"
    "                          under each FILE's name, instead of beside FILE\n"
    "  -k, --keep-going        try every FILE even after one failed; the last\n"
    "                          line counts the files that failed\n"
    "  -j, --jobs N            convert N files at the same time, 1 to 256; the\n"
    "                          outputs and the lines printed are those of a run\n"
    "                          of one file after another [one per core]\n"
    "  --progress yes|no|auto  a line on standard error, when it is a terminal,\n"
    "                          showing the files done, the current file and the\n"
    "                          time left; auto: for more than one file [auto]\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "  --                      end of the options: every later argument is a FILE\n"
    "\n"
    "A long option may be shortened to any beginning that no other option shares\n"
    "(--inter is both --interlace and --intermediate, --interl is --interlace).\n"
    "A value follows its option as the next argument, after '=' for a long option\n"
    "(--colours=3) or glued to a short one (-oDIR, -j4). Values are\n"
    "case-insensitive, and true/false and 1/0 serve for on/off and yes/no.\n"
    "\n"
    "Output: one line per converted file naming the files it wrote, then the\n"
    "outcome: \"終了しました\" (finished) when every file was converted, otherwise\n"
    "the failure's message, or with -k how many of the files failed\n"
    "(\"5 個のファイルのうち 2 個が失敗しました\"). Each failure is also reported as\n"
    "\"FILE: message\" on standard error; an output that could not be written\n"
    "follows on the next line with the system's reason (\"out/x.S61: Is a\n"
    "directory\"). An error writing standard output is reported there too.\n"
    "\n"
    "Exit status: 0 every file converted, 1 a file failed or standard output\n"
    "could not be written, 2 usage error.\n";

// What getopt_long returns for each option: the short option's letter, or a
// number past every character for the options that are long only.
enum OptionId : int {
  kFileArgument = 1,  // a FILE among the options, in the order given
  kHelpOption = 'h',
  kVersionOption = 'V',
  kOutputDirOption = 'o',
  kJobsOption = 'j',
  kKeepGoingOption = 'k',
  kInterlaceOption = 256,
  kColoursOption,
  kColourZeroBlackOption,
  kForceWhiteOption,
  kIntermediateOption,
  kTilesOption,
  kMethodOption,
  kCheckBitmapOption,
  kProgressOption,
  kResizeOption,
};

// '-': every FILE comes back in order as kFileArgument, whatever
// POSIXLY_CORRECT says. ':': a missing value is told apart from an unknown
// option.
constexpr char kShortOptions[] = "-:hVo:j:k";

// The aliases come right after the name they stand for, with the same id, so
// getopt_long takes a beginning they share for one option.
constexpr option kLongOptions[] = {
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
    {"output-dir", required_argument, nullptr, kOutputDirOption},
    {"jobs", required_argument, nullptr, kJobsOption},
    {"keep-going", no_argument, nullptr, kKeepGoingOption},
    {"progress", required_argument, nullptr, kProgressOption},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// `on` and `off` are the option's own words (yes/no or on/off); true/false
// and 1/0 serve every such option.
std::optional<bool> Switch(const std::string& value, const char* on, const char* off) {
  const std::string word = Lower(value);
  if (word == on || word == "true" || word == "1") return true;
  if (word == off || word == "false" || word == "0") return false;
  return std::nullopt;
}

// A decimal number from `low` to `high` (both below 1000), digits only.
std::optional<int32_t> Number(const std::string& value, int32_t low, int32_t high) {
  if (value.empty() || value.size() > 3) return std::nullopt;
  int32_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return std::nullopt;
  return n;
}

// A..D, either case.
std::optional<PaletteMode> Method(const std::string& value) {
  if (value.size() != 1) return std::nullopt;
  const char letter = Lower(value)[0];
  if (letter >= 'a' && letter <= 'd') return static_cast<PaletteMode>(letter - 'a');
  return std::nullopt;
}

std::optional<ProgressMode> Progress(const std::string& value) {
  if (Lower(value) == "auto") return ProgressMode::kAuto;
  const std::optional<bool> shown = Switch(value, "yes", "no");
  if (!shown) return std::nullopt;
  return *shown ? ProgressMode::kYes : ProgressMode::kNo;
}

// The long option that `typed` (without "--", up to any '=') names: the one
// of that name, else the first that begins with it.
const option* FindLongOption(const std::string& typed) {
  const option* found = nullptr;
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (typed == o->name) return o;
    if (found == nullptr && std::strncmp(o->name, typed.c_str(), typed.size()) == 0) found = o;
  }
  return found;
}

// The words for an option that getopt_long refused: `result` is what it
// returned ('?' or ':'), `element` the argument it read last, which is the
// refused one whenever the option was long. A short option is told by its
// letter in optopt; a long one sets optopt to 0, or to its id when it was
// given a value it does not take.
std::string DescribeRefusal(int result, const std::string& element) {
  const bool takesNoValue = optopt == kHelpOption || optopt == kVersionOption ||
                            optopt == kKeepGoingOption;
  const bool isLong = result == ':' ? element.starts_with("--") : optopt == 0 || takesNoValue;
  if (!isLong) {
    const std::string name = std::string("-") + static_cast<char>(optopt);
    if (result == ':') return "option '" + name + "' needs a value";
    return "unknown option '" + name + "'";
  }
  const std::string typed = element.substr(2, element.find('=') - 2);
  if (typed.empty()) return "unknown option '" + element + "'";
  const option* named = FindLongOption(typed);
  const std::string name = "--" + std::string(named != nullptr ? named->name : typed);
  if (result == ':') return "option '" + name + "' needs a value";
  if (takesNoValue) return "option '" + name + "' takes no value";
  if (named == nullptr) return "unknown option '--" + typed + "'";
  // Several options begin with `typed`; aliases are named once.
  std::vector<std::string> meant;
  int lastId = 0;
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (std::strncmp(o->name, typed.c_str(), typed.size()) == 0 && o->val != lastId) {
      meant.push_back(std::string("'--") + o->name + "'");
      lastId = o->val;
    }
  }
  std::string error = "option '--" + typed + "' is ambiguous; it could be ";
  for (std::size_t i = 0; i < meant.size(); ++i) {
    if (i > 0) error += i + 1 < meant.size() ? ", " : " or ";
    error += meant[i];
  }
  return error;
}

// Sets what the option `id`, given as `name`, says with `value`. Returns ""
// or the usage error.
std::string Apply(int id, const std::string& name, const std::string& value, BatchOptions& options) {
  ConversionSettings& settings = options.settings;
  const auto notThis = [&](const std::string& words) {
    return name + " takes " + words + ", not '" + value + "'";
  };
  switch (id) {
    case kInterlaceOption: {
      const std::optional<bool> on = Switch(value, "on", "off");
      if (!on) return notThis("on or off");
      settings.interlace = *on;
      return {};
    }
    case kColoursOption: {
      const std::optional<int32_t> count = Number(value, 2, 16);
      if (!count) return notThis("a number from 2 to 16");
      settings.colourCount = *count;
      return {};
    }
    case kMethodOption: {
      const std::optional<PaletteMode> mode = Method(value);
      if (!mode) return notThis("A, B, C or D");
      settings.paletteMode = *mode;
      return {};
    }
    case kJobsOption: {
      const std::optional<int32_t> jobs = Number(value, 1, 256);
      if (!jobs) return notThis("a number from 1 to 256");
      options.jobs = *jobs;
      return {};
    }
    case kOutputDirOption:
      if (value.empty()) return "option '" + name + "' needs a folder";
      options.outputDir = value;
      return {};
    case kProgressOption: {
      const std::optional<ProgressMode> mode = Progress(value);
      if (!mode) return notThis("yes, no or auto");
      options.progress = *mode;
      return {};
    }
    case kResizeOption: {
      ResizeMode mode = ResizeMode::kNone;
      if (!ResizeModeFromName(Lower(value), mode)) return notThis("none, fit or fill");
      options.resize = mode;
      return {};
    }
    case kKeepGoingOption:
      options.keepGoing = true;
      return {};
    default:
      break;
  }
  const std::optional<bool> yes = Switch(value, "yes", "no");
  if (!yes) return notThis("yes or no");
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
      options.checkBitmap = *yes;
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

}  // namespace

const char* HelpText() { return kHelp; }

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  // getopt_long reorders the pointers it is given, never the strings; it
  // wants the program's name in front.
  std::vector<std::string> words = {"pixolo-convert"};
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
  for (;;) {
    int longIndex = -1;
    const int id = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, &longIndex);
    if (id == -1) break;
    if (id == kFileArgument) {
      line.files.emplace_back(optarg);
      continue;
    }
    if (id == '?' || id == ':') return UsageError(DescribeRefusal(id, argv[optind - 1]));
    if (id == kHelpOption || id == kVersionOption) {
      line.action = id == kHelpOption ? CommandLine::Action::kHelp : CommandLine::Action::kVersion;
      return line;
    }
    const std::string name = longIndex >= 0 ? std::string("--") + kLongOptions[longIndex].name
                                            : std::string("-") + static_cast<char>(id);
    const std::string error = Apply(id, name, optarg != nullptr ? optarg : "", line.options);
    if (!error.empty()) return UsageError(error);
  }
  // After "--".
  for (int i = optind; i < argc; ++i) line.files.emplace_back(argv[static_cast<std::size_t>(i)]);

  // The batch's own text for an empty file list.
  if (line.files.empty()) return UsageError("ファイルを指定して下さい");
  return line;
}

}  // namespace pixolo::cli
