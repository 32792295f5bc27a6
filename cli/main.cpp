// pixolo-convert: converts bitmaps into GRAPHIC 5 page images from a
// terminal, file after file like the dialog's convert button.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "job/batch.h"
#include "job/messages.h"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFileFailed = 1;
constexpr int kExitUsage = 2;

void PrintLine(std::FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
  using pixolo::cli::CommandLine;
  namespace job = pixolo::job;

  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLine line = pixolo::cli::ParseCommandLine(args);
  switch (line.action) {
    case CommandLine::Action::kHelp:
      std::fputs(pixolo::cli::HelpText(), stdout);
      return kExitSuccess;
    case CommandLine::Action::kVersion:
      PrintLine(stdout, "pixolo-convert " PIXOLO_VERSION);
      return kExitSuccess;
    case CommandLine::Action::kUsageError:
      PrintLine(stderr, "pixolo-convert: " + line.error);
      PrintLine(stderr, "Try 'pixolo-convert --help' for more information.");
      return kExitUsage;
    case CommandLine::Action::kConvert:
      break;
  }

  pixolo::FileList files;
  files.Assign(line.files);
  const job::BatchResult outcome =
      job::RunBatch(files, line.options, [&](int32_t index, const job::FileReport& report) {
        const std::string& name = files.Entry(index);
        if (!report.written.empty()) {
          std::string text = name + " ->";
          for (const std::string& path : report.written) text += " " + path;
          PrintLine(stdout, text);
        }
        if (!report.ok()) PrintLine(stderr, name + ": " + job::Message(report));
      });
  PrintLine(stdout, job::Message(outcome));
  return outcome.ok() ? kExitSuccess : kExitFileFailed;
}
