// pixolo-convert: converts bitmaps into GRAPHIC 5 page images from a
// terminal, file after file like the dialog's convert button.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/output_check.h"
#include "cli/progress.h"
#include "text/quoted_file_name.h"
#include "i18n/translate.h"
#include "job/batch.h"
#include "job/messages.h"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// A standard stream that is closed gets /dev/null in its place, opened for
// reading only: no file the program opens later can take its number and
// receive its text, and writing it fails as it would have.
void FillClosedStandardStreams() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != descriptor) ::close(opened);
  }
}

void PrintLine(std::FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

// The user's language: the locale, for the system's texts (the reasons of
// write failures), and the program's catalogue, for its own. Set up once,
// when a run first needs it (a conversion, before its threads start);
// showing the version does without it, unless the version cannot be
// written.
class UserLanguage {
 public:
  void SetUp() {
    if (setUp_) return;
    setUp_ = true;
    std::setlocale(LC_ALL, "");
    pixolo::i18n::Initialise();
  }

 private:
  bool setUp_ = false;
};

// Standard output, whose first write error is kept to be reported at the end.
class StandardOutput {
 public:
  explicit StandardOutput(UserLanguage& language) : language_(language) {}

  void Write(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    Check();
  }
  void Line(const std::string& text) { Write(text + "\n"); }

  // Reports a write error on standard error; the exit status it calls for.
  int Finish(int status) {
    Check();
    if (error_ == 0) return status;
    language_.SetUp();
    const std::string problem = pixolo::i18n::Format(
        // TRANSLATORS: %s is the system's reason.
        pixolo::i18n::Translate("cannot write standard output: %s"), {std::strerror(error_)});
    PrintLine(stderr, "pixolo-convert: " + problem);
    return kExitFailure;
  }

 private:
  void Check() {
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return;
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
  }

  UserLanguage& language_;
  int error_ = 0;
};

// The signals that end a run: an interrupt, a termination, a hang-up. They
// are held back in every thread, and the batch asks between files whether
// one came: it then stops there, its staged outputs removed and those in
// place complete, and the program ends with 128 plus the signal's number.
// Blocked signals are the only way the system offers to take a signal
// without a handler that would have to reach the batch through global state.
class EndingSignals {
 public:
  // Blocks the signals in the calling thread and so in every thread it
  // starts later: made before any other thread exists.
  EndingSignals() {
    sigemptyset(&set_);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set_, number);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
  }

  // The first of the signals that came, 0 while none has. Does not wait.
  int Arrived() {
    if (arrived_ == 0) {
      const timespec now{};
      const int number = sigtimedwait(&set_, nullptr, &now);
      if (number > 0) arrived_ = number;
    }
    return arrived_;
  }

 private:
  sigset_t set_;
  int arrived_ = 0;
};

int UsageError(const std::string& error) {
  PrintLine(stderr, "pixolo-convert: " + error);
  PrintLine(stderr, pixolo::i18n::Translate("Try 'pixolo-convert --help' for more information."));
  return kExitUsage;
}

int Run(int argc, char** argv, UserLanguage& language) {
  using pixolo::cli::CommandLine;
  namespace job = pixolo::job;

  FillClosedStandardStreams();
  EndingSignals endingSignals;
  // A write beyond the largest file the process may make (ulimit -f) fails
  // with EFBIG and is reported like any write error, rather than ending the
  // program at once.
  ::signal(SIGXFSZ, SIG_IGN);
  StandardOutput out(language);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  CommandLine line = pixolo::cli::ParseCommandLine(args);
  if (line.action != CommandLine::Action::kVersion) {
    language.SetUp();
    // A refused command line is read again, for its message in the user's
    // language.
    if (line.action == CommandLine::Action::kUsageError) line = pixolo::cli::ParseCommandLine(args);
  }
  switch (line.action) {
    case CommandLine::Action::kHelp:
      out.Write(pixolo::cli::HelpText());
      return out.Finish(kExitSuccess);
    case CommandLine::Action::kVersion:
      out.Line("pixolo-convert " PIXOLO_VERSION);
      return out.Finish(kExitSuccess);
    case CommandLine::Action::kUsageError:
      return UsageError(line.error);
    case CommandLine::Action::kConvert:
      break;
  }
  pixolo::job::FileList listed;
  listed.Assign(line.files);
  const std::string outputProblem = pixolo::cli::CheckOutputs(listed, line.options);
  if (!outputProblem.empty()) return UsageError(outputProblem);
  // With -k a file whose outputs meet those of a file before it is not
  // converted: it fails in its place in the list, and the others go on.
  const pixolo::cli::KeptFiles kept = pixolo::cli::LeaveOutConflicts(listed, line.options);
  const job::FileList& files = kept.files;
  std::optional<pixolo::cli::ProgressLine> progress;
  if (files.count() > 0 &&
      pixolo::cli::ProgressWanted(line.options.progress, STDERR_FILENO, line.files.size())) {
    progress.emplace(STDERR_FILENO, files.count());
    progress->Show(0, files.Entry(0));
  }
  // Lines on standard output cross the progress line only when both go to
  // a terminal.
  const bool outputOnTerminal = ::isatty(STDOUT_FILENO) == 1;
  // The files left out before list index `before` that are not reported yet.
  std::size_t nextRefused = 0;
  const auto reportRefused = [&](int32_t before) {
    for (; nextRefused < kept.refused.size() && kept.refused[nextRefused].listIndex < before; ++nextRefused) {
      if (progress) progress->Clear();
      const pixolo::cli::KeptFiles::Refused& refused = kept.refused[nextRefused];
      PrintLine(stderr, pixolo::QuotedFileName(listed.Entry(refused.listIndex)) + ": " + refused.message);
    }
  };

  job::BatchResult outcome =
      job::RunBatch(files, line.options, [&](int32_t index, const job::FileReport& report) {
        reportRefused(kept.listIndex[static_cast<std::size_t>(index)]);
        const std::string name = pixolo::QuotedFileName(files.Entry(index));
        if (progress && (outputOnTerminal || !report.ok())) progress->Clear();
        if (!report.written.empty()) {
          std::string text = name + " ->";
          for (const std::string& path : report.written) {
            text += ' ';
            text += pixolo::QuotedFileName(path);
          }
          out.Line(text);
        }
        if (!report.ok()) {
          PrintLine(stderr, name + ": " + job::Message(report));
          const std::string detail = job::WriteFailureDetail(report);
          if (!detail.empty()) PrintLine(stderr, detail);
          const std::string hint = job::ResizeHint(report);
          if (!hint.empty()) PrintLine(stderr, hint);
        }
        if (progress && index + 1 < files.count()) progress->Show(index + 1, files.Entry(index + 1));
      },
      [&] { return endingSignals.Arrived() == 0; });
  if (progress) progress->Clear();
  if (outcome.stopped) return 128 + endingSignals.Arrived();
  reportRefused(listed.count());
  if (!kept.refused.empty()) {
    outcome.fileCount = listed.count();
    outcome.failedCount += static_cast<int32_t>(kept.refused.size());
    if (outcome.ok()) outcome.failedIndex = kept.refused.front().listIndex;
  }
  out.Line(job::Message(outcome));
  return out.Finish(outcome.ok() ? kExitSuccess : kExitFailure);
}

}  // namespace

int main(int argc, char** argv) {
  UserLanguage language;
  try {
    return Run(argc, argv, language);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside any one file's conversion (which reports it as
    // that file's failure): one line, and the run has failed.
    try {
      language.SetUp();
      PrintLine(stderr, "pixolo-convert: " + pixolo::job::Message(pixolo::FileError::kNoMemory));
    } catch (const std::bad_alloc&) {
      std::fputs("pixolo-convert: out of memory\n", stderr);
    }
    return kExitFailure;
  }
}
