#include "cli/options.h"

#include <optional>

#include "text/ascii.h"
#include "i18n/marker.h"
#include "i18n/translate.h"
#include "job/command_line.h"
#include "job/messages.h"

namespace pixolo::cli {

namespace {

using i18n::Format;
using i18n::Translate;

// The help, paragraph by paragraph: each is translated on its own, so that a
// change to one leaves the translations of the others standing. A blank
// line comes between two paragraphs; the options' lists follow each other.
// The lists of the options the dialog takes too come from the job.
struct HelpParagraph {
  const char* text;
  std::string (*shared)();  // when `text` is null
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
     nullptr, false},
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
     nullptr, false},
    {N_("Which files to load: with 2 to 4 colours BASE.S60 (and BASE.S61), in SCREEN 6\n"
        "with BLOAD\"PIC.S60\",S. With 5 to 16 colours each FILE also gets BASE.S70\n"
        "and, interlaced, BASE.S71: GRAPHIC 6 page images of 64,167 bytes holding all\n"
        "16 palette entries, which BASIC loads in SCREEN 7 with BLOAD\"PIC.S70\",S\n"
        "followed by COLOR=RESTORE. The .S60/.S61 are written at every count but show\n"
        "at most 4 colours. With 2 to 4 colours older .S70/.S71 stay as they were.\n"),
     nullptr, false},
    {N_("All or nothing: a FILE's outputs (page images, check bitmap) replace the\n"
        "earlier files only once every one of them is written; when one cannot be,\n"
        "none of that FILE's outputs changes and no temporary file is left. The first\n"
        "FILE that fails ends the run, and the outputs of the files before it stay\n"
        "complete; with -k every FILE is tried.\n"),
     nullptr, false},
    // The options the dialog takes too.
    {nullptr, job::ConversionOptionsHelp, false},
    // TRANSLATORS: the options' descriptions start in column 27; a
    // description that goes on to a second line starts it there too.
    {N_("  -o, --output-dir DIR    write the outputs into the existing folder DIR,\n"
        "                          under each FILE's name, instead of beside FILE\n"
        "  -k, --keep-going        try every FILE even after one failed, and of two\n"
        "                          FILEs that would write the same output convert\n"
        "                          the first and fail the later; the last line\n"
        "                          counts the files that failed\n"
        "  -j, --jobs N            convert N files at the same time, 1 to 256; the\n"
        "                          outputs and the lines printed are those of a run\n"
        "                          of one file after another [one per core]\n"
        "  --progress yes|no|auto  a line on standard error, when it is a terminal,\n"
        "                          showing the files done, the current file and the\n"
        "                          time left; auto: for more than one file [auto]\n"),
     nullptr, true},
    {nullptr, job::CommonOptionsHelp, true},
    {N_("A long option may be shortened to any beginning that no other option shares\n"
        "(--inter is both --interlace and --intermediate, --interl is --interlace).\n"
        "A value follows its option as the next argument, after '=' for a long option\n"
        "(--colours=3) or glued to a short one (-oDIR, -j4). Values are\n"
        "case-insensitive, and true/false and 1/0 serve for on/off and yes/no.\n"),
     nullptr, false},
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
     nullptr, false},
    {N_("Exit status: 0 every file converted, 1 a file failed, memory ran out or\n"
        "standard output could not be written, 2 usage error; 129, 130 or 143 when a\n"
        "hang-up, an interrupt or a termination ended the run between two files.\n"),
     nullptr, false},
};

// The options only the terminal converter takes; each id is the short
// option's letter, or from job::kFirstFaceOptionId up.
enum OptionId : int {
  kOutputDirOption = 'o',
  kJobsOption = 'j',
  kKeepGoingOption = 'k',
  kProgressOption = job::kFirstFaceOptionId,
};

constexpr char kShortOptions[] = "o:j:k";

constexpr job::FaceOption kOwnOptions[] = {
    {"output-dir", true, kOutputDirOption},
    {"jobs", true, kJobsOption},
    {"keep-going", false, kKeepGoingOption},
    {"progress", true, kProgressOption},
};

std::optional<ProgressMode> Progress(const std::string& value) {
  if (AsciiLower(value) == "auto") return ProgressMode::kAuto;
  const std::optional<bool> shown = job::ParseSwitch(value, "yes", "no");
  if (!shown) return std::nullopt;
  return *shown ? ProgressMode::kYes : ProgressMode::kNo;
}

// Sets what the option `id`, given as `name`, says with `value`. Returns ""
// or the usage error.
std::string Apply(int id, const std::string& name, const std::string& value, BatchOptions& options) {
  switch (id) {
    case kJobsOption: {
      const std::optional<int32_t> jobs = job::ParseNumber(value, 1, 256);
      if (!jobs) return job::RefusedValue(Translate("%1$s takes a number from 1 to 256, not '%2$s'"), name, value);
      options.jobs = *jobs;
      return {};
    }
    case kOutputDirOption:
      if (value.empty()) return Format(Translate("option '%s' needs a folder"), {name});
      options.output.outputDir = value;
      return {};
    case kProgressOption: {
      const std::optional<ProgressMode> mode = Progress(value);
      if (!mode) return job::RefusedValue(Translate("%1$s takes yes, no or auto, not '%2$s'"), name, value);
      options.progress = *mode;
      return {};
    }
    case kKeepGoingOption:
      options.keepGoing = true;
      return {};
    default:
      return {};
  }
}

}  // namespace

std::string HelpText() {
  std::string text;
  for (const HelpParagraph& paragraph : kHelp) {
    if (!text.empty() && !paragraph.list) text += '\n';
    text += paragraph.text != nullptr ? std::string(Translate(paragraph.text)) : paragraph.shared();
  }
  return text;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  const job::CommandLine parsed = job::ParseCommandLine(
      args, kOwnOptions, kShortOptions,
      [&](int id, const std::string& name, const std::string& value) { return Apply(id, name, value, line.options); });
  line.files = parsed.files;
  line.options.conversion = parsed.options.conversion;
  line.options.output.checkBitmap = parsed.options.output.checkBitmap;
  switch (parsed.action) {
    case job::CommandLine::Action::kHelp:
      line.action = CommandLine::Action::kHelp;
      return line;
    case job::CommandLine::Action::kVersion:
      line.action = CommandLine::Action::kVersion;
      return line;
    case job::CommandLine::Action::kUsageError:
      line = {};
      line.action = CommandLine::Action::kUsageError;
      line.error = parsed.error;
      return line;
    case job::CommandLine::Action::kRun:
      break;
  }
  // The batch's own text for an empty file list.
  if (line.files.empty()) {
    line = {};
    line.action = CommandLine::Action::kUsageError;
    line.error = job::Message(job::BatchMessage::kNoFiles);
  }
  return line;
}

}  // namespace pixolo::cli
