#include "cli/options.h"

#include <optional>

namespace pixolo::cli {

namespace {

constexpr char kHelp[] =
    "Usage: pixolo-convert [options] FILE...\n"
    "Converts 24-bit uncompressed bitmaps into MSX2 GRAPHIC 5 page images.\n"
    "\n"
    "Each FILE, in the order given, is converted and written as BASE.S60 (page 0,\n"
    "the even lines) and, interlaced, BASE.S61 (page 1, the odd lines), where BASE\n"
    "is FILE without its last four characters (its \".bmp\"). Both are BSAVE files\n"
    "of 30,351 bytes for BLOAD \"NAME\",S on an MSX2. Files of these names are\n"
    "replaced. The first file that fails ends the run; the outputs of the files\n"
    "before it stay complete.\n"
    "\n"
    "Which files to load: with 2 to 4 colours BASE.S60 (and BASE.S61). With 5 to\n"
    "16 colours each FILE also gets BASE.S70 and, interlaced, BASE.S71: GRAPHIC 6\n"
    "page images of 64,167 bytes holding all 16 palette entries, which BASIC loads\n"
    "in SCREEN 7 with BLOAD\"PIC.S70\",S followed by COLOR=RESTORE. The .S60/.S61\n"
    "are written at every count but show at most 4 colours.\n"
    "\n"
    "Options (default in brackets):\n"
    "  --interlace on|off      on: up to 424 lines in two pages; off: up to 212\n"
    "                          lines in one page [on]\n"
    "  --colours N             palette entries, 2 to 16 [4]\n"
    "  --colour0-black yes|no  keep palette entry 0 black [yes]\n"
    "  --force-white yes|no    put white into the palette when none was found [no]\n"
    "  --intermediate yes|no   carry part of a dot's colour error into its\n"
    "                          neighbour (intermediate colours) [no]\n"
    "  --tiles yes|no          fill flat areas with fixed dither patterns [no]\n"
    "  --method A|B|C|D        how the palette search weighs colours [A]\n"
    "  --check-bitmap yes|no   also write TEST_NAME.bmp, the result as a 24-bit\n"
    "                          bitmap, beside the page images [no]\n"
    "  -o, --output-dir DIR    write the outputs into the existing folder DIR,\n"
    "                          under each FILE's name, instead of beside FILE\n"
    "  -j, --jobs N            convert N files at the same time, 1 to 256; the\n"
    "                          outputs and the lines printed are those of a run\n"
    "                          of one file after another [one per core]\n"
    "  --help                  show this help and exit\n"
    "  --version               show the version and exit\n"
    "  --                      end of the options: every later argument is a FILE\n"
    "\n"
    "Output: one line per converted file naming the files it wrote, then the\n"
    "outcome: \"終了しました\" (finished) when every file was converted, otherwise\n"
    "the failure's message. A failure is also reported as \"FILE: message\" on\n"
    "standard error.\n"
    "\n"
    "Exit status: 0 every file converted, 1 a file failed, 2 usage error.\n";

std::optional<int32_t> YesNo(const std::string& value) {
  if (value == "yes") return 1;
  if (value == "no") return 0;
  return std::nullopt;
}

std::optional<int32_t> OnOff(const std::string& value) {
  if (value == "on") return 1;
  if (value == "off") return 0;
  return std::nullopt;
}

std::optional<int32_t> ColourCount(const std::string& value) {
  if (value.empty() || value.size() > 3) return std::nullopt;
  int32_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 2 || n > 16) return std::nullopt;
  return n;
}

std::optional<int32_t> Jobs(const std::string& value) {
  if (value.empty() || value.size() > 3) return std::nullopt;
  int32_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 256) return std::nullopt;
  return n;
}

std::optional<int32_t> Method(const std::string& value) {
  if (value.size() == 1 && value[0] >= 'A' && value[0] <= 'D') return value[0] - 'A';
  return std::nullopt;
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
  CommandLine line;
  ConversionSettings& settings = line.options.settings;
  bool optionsEnded = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is a file name, like every argument after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      line.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help") {
      line.action = CommandLine::Action::kHelp;
      return line;
    }
    if (arg == "--version") {
      line.action = CommandLine::Action::kVersion;
      return line;
    }

    // The option's name and its value, from "--name=value" or the next
    // argument.
    std::string name = arg;
    std::optional<std::string> value;
    const std::size_t equals = arg.find('=');
    if (arg.starts_with("--") && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    } else if (arg.starts_with("-j") && arg.size() > 2) {
      name = "-j";  // -jN
      value = arg.substr(2);
    }
    static constexpr const char* kValued[] = {
        "--interlace", "--colours", "--colour0-black", "--force-white", "--intermediate",
        "--tiles",     "--method",  "--check-bitmap",  "--output-dir",  "-o",
        "--jobs",      "-j"};
    bool known = false;
    for (const char* option : kValued) known = known || name == option;
    if (!known) return UsageError("unknown option '" + arg + "'");
    if (!value) {
      if (i + 1 >= args.size()) return UsageError("option '" + name + "' needs a value");
      value = args[++i];
    }

    std::optional<int32_t> number;
    if (name == "--interlace") {
      if (!(number = OnOff(*value))) return UsageError("--interlace takes on or off");
      settings.interlace = *number;
    } else if (name == "--colours") {
      if (!(number = ColourCount(*value))) {
        return UsageError("--colours takes a number from 2 to 16, not '" + *value + "'");
      }
      settings.colourCount = *number;
    } else if (name == "--method") {
      if (!(number = Method(*value))) return UsageError("--method takes A, B, C or D");
      settings.paletteMode = *number;
    } else if (name == "--jobs" || name == "-j") {
      if (!(number = Jobs(*value))) {
        return UsageError("--jobs takes a number from 1 to 256, not '" + *value + "'");
      }
      line.options.jobs = *number;
    } else if (name == "--output-dir" || name == "-o") {
      if (value->empty()) return UsageError("option '" + name + "' needs a folder");
      line.options.outputDir = *value;
    } else {
      if (!(number = YesNo(*value))) return UsageError(name + " takes yes or no");
      if (name == "--colour0-black") settings.colourZeroBlack = *number;
      if (name == "--force-white") settings.forceWhite = *number;
      if (name == "--intermediate") settings.intermediateColours = *number;
      if (name == "--tiles") settings.tiles = *number;
      if (name == "--check-bitmap") line.options.checkBitmap = *number == 1;
    }
  }

  // The batch's own text for an empty file list.
  if (line.files.empty()) return UsageError("ファイルを指定して下さい");
  return line;
}

}  // namespace pixolo::cli
