#include "cli/options.h"

#include <getopt.h>

#include <cstring>
#include <optional>

#include "text/ascii.h"
#include "i18n/marker.h"
#include "i18n/translate.h"
#include "job/messages.h"

namespace pixolo::cli {

namespace {

using i18n::Format;
using i18n::Translate;

// The help, paragraph by paragraph: each is translated on its own, so that a
// change to one leaves the translations of the others standing. A blank
// line comes between two paragraphs; the options' lists follow each other.
struct HelpParagraph {
  const char* text;
  bool list;  // a part of the options' list: no blank line before it
};

constexpr HelpParagraph kHelp[] = {
    // TRANSLATORS: this and the next paragraphs are pixolo-convert --help.
    // Keep every line within 80 columns (a Japanese character takes two),
    // and the option names, their values (on, off, yes, no, auto, A to D,
    // none, fit, fill),
    // FILE, BASE, DIR, N and the BASIC statements as they are.
    {N_("Usage: pixolo-convert [options] FILE...\n"
        "Converts 24-bit uncompressed bitmaps into MSX2 GRAPHIC 5 page images (and,\n"
        "above 4 colours, GRAPHIC 6 ones too); with --resize fit or fill it takes the\n"
        "pictures people have: PNG, JPEG, GIF, WebP, TIFF and every kind of BMP.\n"),
     false},
    {N_("Each FILE, in the order given, is converted and written as BASE.S60 (page 0,\n"
        "the even lines) and, interlaced, BASE.S61 (page 1, the odd lines), where BASE\n"
        "is FILE without the blanks at its end and without its last four characters\n"
        "(its \".bmp\"); with --resize fit or fill, a FILE not ending in .bmp loses\n"
        "its extension instead (photo.jpeg: photo.S60). Both are BSAVE files of\n"
        "30,351 bytes for BLOAD \"NAME\",S on an MSX2. Files of these names are\n"
        "replaced (a symbolic link itself, not the file it leads to). Two FILEs\n"
        "that would write the same output, an output that is one of the FILEs, or\n"
        "an output folder that does not exist stop the run before anything is\n"
        "converted.\n"),
     false},
    {N_("Which files to load: with 2 to 4 colours BASE.S60 (and BASE.S61), in SCREEN 6\n"
        "with BLOAD\"PIC.S60\",S. With 5 to 16 colours each FILE also gets BASE.S70\n"
        "and, interlaced, BASE.S71: GRAPHIC 6 page images of 64,167 bytes holding all\n"
        "16 palette entries, which BASIC loads in SCREEN 7 with BLOAD\"PIC.S70\",S\n"
        "followed by COLOR=RESTORE. The .S60/.S61 are written at every count but show\n"
        "at most 4 colours. With 2 to 4 colours older .S70/.S71 stay as they were.\n"),
     false},
    {N_("All or nothing: a FILE's outputs (page images, check bitmap) replace the\n"
        "earlier files only once every one of them is written; when one cannot be,\n"
        "none of that FILE's outputs changes and no temporary file is left. The first\n"
        "FILE that fails ends the run, and the outputs of the files before it stay\n"
        "complete; with -k every FILE is tried.\n"),
     false},
    // TRANSLATORS: the options' descriptions start in column 27; a
    // description that goes on to a second line starts it there too.
    {N_("Options (default in brackets):\n"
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
        "                          whole screen and keep the centre [none]\n"),
     false},
    {N_("  --check-bitmap yes|no   also write TEST_NAME.bmp, the result as a 24-bit\n"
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
        "                          time left; auto: for more than one file [auto]\n"),
     true},
    {N_("  -h, --help              show this help and exit\n"
        "  -V, --version           show the version and exit\n"
        "  --                      end of the options: every later argument is a FILE\n"),
     true},
    {N_("A long option may be shortened to any beginning that no other option shares\n"
        "(--inter is both --interlace and --intermediate, --interl is --interlace).\n"
        "A value follows its option as the next argument, after '=' for a long option\n"
        "(--colours=3) or glued to a short one (-oDIR, -j4). Values are\n"
        "case-insensitive, and true/false and 1/0 serve for on/off and yes/no.\n"),
     false},
    // TRANSLATORS: "終了しました" and "5 個のファイルのうち 2 個が失敗しました"
    // are the outcome lines as the program shows them: write them as your
    // catalogue translates them. "Is a directory" is the system's reason.
    {N_("Output: one line per converted file naming the files it wrote, then the\n"
        "outcome: \"終了しました\" (finished) when every file was converted, otherwise\n"
        "the failure's message, or with -k how many of the files failed\n"
        "(\"5 個のファイルのうち 2 個が失敗しました\"). Each failure is also reported as\n"
        "\"FILE: message\" on standard error; an output that could not be written\n"
        "follows on the next line with the system's reason (\"out/x.S61: Is a\n"
        "directory\"). An error writing standard output is reported there too.\n"),
     false},
    {N_("Exit status: 0 every file converted, 1 a file failed, memory ran out or\n"
        "standard output could not be written, 2 usage error; 129, 130 or 143 when a\n"
        "hang-up, an interrupt or a termination ended the run between two files.\n"),
     false},
};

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

// `on` and `off` are the option's own words (yes/no or on/off); true/false
// and 1/0 serve every such option.
std::optional<bool> Switch(const std::string& value, const char* on, const char* off) {
  const std::string word = AsciiLower(value);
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

// A..E, either case.
std::optional<PaletteMode> Method(const std::string& value) {
  if (value.size() != 1) return std::nullopt;
  const char letter = AsciiLower(value)[0];
  if (letter >= 'a' && letter <= 'e') return static_cast<PaletteMode>(letter - 'a');
  return std::nullopt;
}

std::optional<ProgressMode> Progress(const std::string& value) {
  if (AsciiLower(value) == "auto") return ProgressMode::kAuto;
  const std::optional<bool> shown = Switch(value, "yes", "no");
  if (!shown) return std::nullopt;
  return *shown ? ProgressMode::kYes : ProgressMode::kNo;
}

// The resize mode that --resize's value names.
std::optional<ResizeMode> Resize(const std::string& value) {
  const std::string name = AsciiLower(value);
  if (name == "none") return ResizeMode::kNone;
  if (name == "fit") return ResizeMode::kFit;
  if (name == "fill") return ResizeMode::kFill;
  return std::nullopt;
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
  const option* named = FindLongOption(typed);
  const std::string name = "--" + std::string(named != nullptr ? named->name : typed);
  if (result == ':') return needsValue(name);
  if (takesNoValue) return Format(Translate("option '%s' takes no value"), {name});
  if (named == nullptr) return unknown("--" + typed);
  // Several options begin with `typed`; aliases are named once.
  std::vector<std::string> meant;
  int lastId = 0;
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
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

// Sets what the option `id`, given as `name`, says with `value`. Returns ""
// or the usage error.
std::string Apply(int id, const std::string& name, const std::string& value, BatchOptions& options) {
  ConversionSettings& settings = options.conversion.settings;
  // The value refused, and the option as it was typed (--colours, --colors,
  // -j).
  const auto notThis = [&](const char* format) { return Format(format, {name, value}); };
  switch (id) {
    case kInterlaceOption: {
      const std::optional<bool> on = Switch(value, "on", "off");
      // TRANSLATORS: the usage errors of an option's value: %1$s is the
      // option as it was typed, %2$s the value refused. The values it takes
      // (on, off, yes, no, auto, A to D) stay as they are.
      if (!on) return notThis(Translate("%1$s takes on or off, not '%2$s'"));
      settings.interlace = *on;
      return {};
    }
    case kColoursOption: {
      const std::optional<int32_t> count = Number(value, 2, 16);
      if (!count) return notThis(Translate("%1$s takes a number from 2 to 16, not '%2$s'"));
      settings.colourCount = *count;
      return {};
    }
    case kMethodOption: {
      const std::optional<PaletteMode> mode = Method(value);
      if (!mode) return notThis(Translate("%1$s takes A, B, C, D or E, not '%2$s'"));
      settings.paletteMode = *mode;
      return {};
    }
    case kJobsOption: {
      const std::optional<int32_t> jobs = Number(value, 1, 256);
      if (!jobs) return notThis(Translate("%1$s takes a number from 1 to 256, not '%2$s'"));
      options.jobs = *jobs;
      return {};
    }
    case kOutputDirOption:
      if (value.empty()) return Format(Translate("option '%s' needs a folder"), {name});
      options.output.outputDir = value;
      return {};
    case kProgressOption: {
      const std::optional<ProgressMode> mode = Progress(value);
      if (!mode) return notThis(Translate("%1$s takes yes, no or auto, not '%2$s'"));
      options.progress = *mode;
      return {};
    }
    case kResizeOption: {
      const std::optional<ResizeMode> mode = Resize(value);
      if (!mode) return notThis(Translate("%1$s takes none, fit or fill, not '%2$s'"));
      options.conversion.resize = *mode;
      return {};
    }
    case kKeepGoingOption:
      options.keepGoing = true;
      return {};
    default:
      break;
  }
  const std::optional<bool> yes = Switch(value, "yes", "no");
  if (!yes) return notThis(Translate("%1$s takes yes or no, not '%2$s'"));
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

}  // namespace

std::string HelpText() {
  std::string text;
  for (const HelpParagraph& paragraph : kHelp) {
    if (!text.empty() && !paragraph.list) text += '\n';
    text += Translate(paragraph.text);
  }
  return text;
}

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
  bool intermediateGiven = false;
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
    if (id == kIntermediateOption) intermediateGiven = true;
  }
  // Method E diffuses its errors unless --intermediate says otherwise.
  ConversionSettings& settings = line.options.conversion.settings;
  if (settings.paletteMode == PaletteMode::kE && !intermediateGiven) settings.intermediateColours = true;
  // After "--".
  for (int i = optind; i < argc; ++i) line.files.emplace_back(argv[static_cast<std::size_t>(i)]);

  // The batch's own text for an empty file list.
  if (line.files.empty()) return UsageError(job::Message(job::BatchMessage::kNoFiles));
  return line;
}

}  // namespace pixolo::cli
