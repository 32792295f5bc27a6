// End-to-end runs of pixolo-convert in the surroundings the system gives it:
// the progress line on a terminal, signals, limits on file size and memory,
// and a standard output that takes nothing.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"
#include "tests/support/pictures.h"

namespace pixolo {
namespace {

using test::CliTest;
using test::Columns;
using test::kCLocale;
using test::NamesIn;
using test::Output;
using test::PictureName;
using test::ReadBytes;
using test::RunConvert;
using test::RunResult;
using test::RunWithErrorsOn;

namespace fs = std::filesystem;

// Memory that runs out, wherever it does (the converter's planes, a
// thread's stack, the import's decoders), ends the run with a message and
// exit status 1, never an abort, whatever the number of threads.
TEST_F(CliTest, RunningOutOfMemoryIsAMessageNeverAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit in a limited address space";
#endif
  Picture("a.bmp", 512, 424);
  Picture("b.bmp", 512, 424);
  fs::copy_file(PIXOLO_SOURCE_DIR "/resources/screenshot.png", dir.File("shot.png"));
  const std::vector<std::vector<std::string>> runs = {
      {"-j1", "a.bmp", "b.bmp"},
      {"-j2", "a.bmp", "b.bmp"},
      {"-j4", "a.bmp", "b.bmp"},
      {"--resize=fit", "-j2", "shot.png", "a.bmp"},
  };
  int failed = 0;
  for (const int megabytes : {12, 20, 28, 48, 80, 120}) {
    for (const std::vector<std::string>& run : runs) {
      std::vector<std::string> args = {"--as=" + std::to_string(megabytes << 20), "--",
                                       PIXOLO_CONVERT_PATH, "-o", "out"};
      args.insert(args.end(), run.begin(), run.end());
      fs::create_directory(dir.path() / "out");
      const RunResult result = test::RunProgram("/usr/bin/prlimit", dir, args);
      SCOPED_TRACE(std::to_string(megabytes) + " MB: " + run[0] + " " + run[1]);
      ASSERT_TRUE(result.status == 0 || result.status == 1) << result.status << " " << result.err;
      EXPECT_EQ(result.err.find("terminate"), std::string::npos) << result.err;
      if (result.status == 1) {
        ++failed;
        EXPECT_NE(result.err, "");
      }
      fs::remove_all(dir.path() / "out");
    }
  }
  // The smallest limits are too small for a conversion.
  EXPECT_GT(failed, 0);
}

// A signal that ends a run part way through a batch on two threads: the
// files put in place before it are complete, byte for byte as in a run to the
// end, nothing staged is left, and the program ends with 128 plus the
// signal's number without a line more. Even a run killed outright leaves no
// temporary where the file system has files without names.
TEST_F(CliTest, SignalPartWayThroughABatchLeavesCompleteOutputsAndNoTemporary) {
  constexpr int kCount = 40;
  std::vector<std::string> names;
  for (int n = 0; n < kCount; ++n) {
    names.push_back(PictureName(n, ".bmp"));
    test::WritePicture(dir.File(names.back()), test::PictureKind::kPhoto, 512, 424,
                       static_cast<uint32_t>(100 + n));
  }
  const auto args = [&](const std::string& folder) {
    fs::create_directory(dir.path() / folder);
    std::vector<std::string> all = {"-j", "2", "-o", folder};
    all.insert(all.end(), names.begin(), names.end());
    return all;
  };
  const RunResult whole = RunConvert(dir, args("whole"));
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_EQ(NamesIn(dir.path() / "whole").size(), 2u * kCount);

  struct Case {
    int signal;
    int status;  // -1: ended by the signal itself
  };
  for (const Case& c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGKILL, -1}}) {
    SCOPED_TRACE(::strsignal(c.signal));
    const std::string folder = "out" + std::to_string(c.signal);
    test::ConvertProcess program(dir, args(folder));
    // The signal comes once two files are in place.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (std::string out; std::count(out.begin(), out.end(), '\n') < 2; out = program.OutSoFar()) {
      if (std::chrono::steady_clock::now() >= end) break;
      ::usleep(1000);
    }
    ASSERT_EQ(::kill(program.pid(), c.signal), 0);
    const RunResult run = program.Wait();
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::vector<std::string> present = NamesIn(dir.path() / folder);
    EXPECT_LT(present.size(), 2u * kCount) << "the batch ran to its end";
    for (const std::string& name : present) {
      EXPECT_EQ(ReadBytes(dir.File(folder + "/" + name)), ReadBytes(dir.File("whole/" + name)))
          << name;
    }
    if (c.status < 0) {
      EXPECT_EQ(run.signal, c.signal);
      if (test::UnnamedFilesIn(dir.path())) {
        for (const std::string& name : present) EXPECT_FALSE(name.starts_with(".pixolo-")) << name;
      }
      continue;
    }
    EXPECT_EQ(run.err, "");
    // Each line names a file's outputs, every one of them there; nothing
    // else is, no temporary either.
    std::vector<std::string> listed;
    for (const std::string& line : run.OutLines()) {
      std::istringstream words(line);
      std::string word;
      words >> word >> word;
      EXPECT_EQ(word, "->") << line;
      while (words >> word) listed.push_back(word.substr(folder.size() + 1));
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, present);
  }
}

// A signal on a terminal: the progress line is erased, and nothing else is
// written after it.
TEST_F(CliTest, SignalErasesTheProgressLine) {
  std::vector<std::string> args = {"-j", "1"};
  for (int n = 0; n < 60; ++n) {
    args.push_back(PictureName(n, ".bmp"));
    test::WritePicture(dir.File(args.back()), test::PictureKind::kPhoto, 512, 424,
                       static_cast<uint32_t>(n));
  }
  // Once the line has been drawn again after its first drawing.
  bool sent = false;
  const auto interrupt = [&](pid_t pid, const std::string& err) {
    const bool drawnAgain = err.find("/60", err.find("/60") + 1) != std::string::npos;
    if (!sent && drawnAgain) sent = ::kill(pid, SIGINT) == 0;
  };
  const RunResult run = RunWithErrorsOn(dir, args, true, 80, kCLocale, interrupt);
  ASSERT_TRUE(sent) << run.err;
  EXPECT_EQ(run.status, 130);
  EXPECT_TRUE(run.err.ends_with("\r\033[K")) << run.err;
  EXPECT_LT(run.OutLines().size(), 60u);
}

// A file larger than the process may make (ulimit -f) is a write failure
// like any other, reported instead of ending the program, and leaves no
// temporary.
TEST_F(CliTest, FileSizeLimitIsAWriteFailure) {
  Picture("a.bmp");
  Picture("b.bmp");
  for (const char* jobs : {"-j1", "-j2"}) {
    SCOPED_TRACE(jobs);
    test::ConvertProcess program(dir, {jobs, "a.bmp", "b.bmp"}, {.fileSizeLimit = 20000});
    const RunResult run = program.Wait();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "a.bmp: ファイルを作成できませんでした\na.S60: File too large\n");
    EXPECT_EQ(run.OutLines(), std::vector<std::string>{"ファイルを作成できませんでした"});
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"a.bmp", "b.bmp"}));
  }
}

// Standard output that takes nothing: the files are still converted, and
// the run ends with a message on standard error and exit status 1. A closed
// standard output does not let the program's text into the files it writes.
TEST_F(CliTest, StandardOutputThatCannotBeWrittenFailsTheRun) {
  const std::vector<std::string> sources = {"p1.bmp", "p2.bmp", "p3.bmp", "p4.bmp", "p5.bmp"};
  for (const std::string& source : sources) Picture(source);
  std::vector<std::string> batch = {"-j2"};
  batch.insert(batch.end(), sources.begin(), sources.end());
  struct Case {
    Output output;
    std::vector<std::string> args;
    std::string reason;
  };
  const Case cases[] = {
      {Output::kFull, batch, "No space left on device"},
      // The threads have outputs open while lines are printed.
      {Output::kClosed, batch, "Bad file descriptor"},
      {Output::kFull, {"--help"}, "No space left on device"},
      {Output::kFull, {"-V"}, "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.reason);
    const RunResult run = RunConvert(dir, c.args, std::chrono::seconds(60), c.output);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pixolo-convert: cannot write standard output: " + c.reason + "\n");
    if (c.args.size() == 1) continue;
    for (const std::string& source : sources) {
      const std::string base = source.substr(0, source.size() - 4);
      ExpectPageImage(base + ".S60");
      ExpectPageImage(base + ".S61");
      fs::remove(dir.path() / (base + ".S60"));
      fs::remove(dir.path() / (base + ".S61"));
    }
  }
}

// On a terminal the progress line counts the files, names the current one
// cut to the terminal's width with its control characters made harmless,
// and gives the time left; it makes way for the lines of failures and is
// erased at the end.
TEST_F(CliTest, ProgressLineOnATerminal) {
  const std::string longName = "写真フォルダの中のとても長い名前の絵\x01です.bmp";
  Picture(longName);
  Picture("wide.bmp", 600, 8);
  Picture("c.bmp");
  Picture("d.bmp");
  const RunResult run = RunWithErrorsOn(dir, {longName, "wide.bmp", "c.bmp", "d.bmp"}, true, 40);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 1);
  const std::string erase = "\033[K";
  // 39 columns: 5 for the count, 34 for "..." and the end of the name.
  EXPECT_EQ(run.err.rfind("\r0/4  ...中のとても長い名前の絵?です.bmp" + erase, 0), 0u) << run.err;
  const std::string failure = "\r" + erase + "wide.bmp: 横幅が５１２を超えています\n\r2/4  ";
  const std::size_t after = run.err.find(failure);
  ASSERT_NE(after, std::string::npos) << run.err;
  const std::size_t lineEnd = run.err.find(erase, after + failure.size());
  ASSERT_NE(lineEnd, std::string::npos);
  const std::string timeLeft = run.err.substr(after + failure.size(), lineEnd - after - failure.size());
  EXPECT_TRUE(timeLeft.starts_with("0:0") && timeLeft.ends_with(" left  c.bmp")) << timeLeft;
  EXPECT_TRUE(run.err.ends_with("\r" + erase)) << run.err;

  // Every drawing of the line fits; the only escape is the program's own.
  for (std::size_t at = run.err.find('\r'); at != std::string::npos; at = run.err.find('\r', at + 1)) {
    const std::size_t end = run.err.find(erase, at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(Columns(run.err.substr(at + 1, end - at - 1)), 39) << run.err.substr(at + 1, end - at - 1);
  }
  for (std::size_t at = run.err.find('\033'); at != std::string::npos; at = run.err.find('\033', at + 1)) {
    EXPECT_EQ(run.err.compare(at, erase.size(), erase), 0);
  }
  EXPECT_EQ(run.err.find('\x01'), std::string::npos);
}

TEST_F(CliTest, ProgressLineOnlyWhereItIsWanted) {
  Picture("a.bmp");
  Picture("b.bmp");
  struct Case {
    bool terminal;
    std::vector<std::string> args;
    const char* shown;  // how the line begins, "" when it is not drawn
  };
  const Case cases[] = {
      {false, {"a.bmp", "b.bmp"}, ""},
      {false, {"--progress=yes", "a.bmp", "b.bmp"}, ""},
      {true, {"--progress=no", "a.bmp", "b.bmp"}, ""},
      {true, {"a.bmp"}, ""},
      {true, {"--progress", "yes", "a.bmp"}, "\r0/1  a.bmp\033[K"},
      {true, {"a.bmp", "b.bmp"}, "\r0/2  a.bmp\033[K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.terminal ? "terminal" : "pipe") + (" " + c.args[0]));
    const RunResult run = RunWithErrorsOn(dir, c.args, c.terminal);
    EXPECT_EQ(run.status, 0);
    if (*c.shown != '\0') {
      EXPECT_TRUE(run.err.starts_with(c.shown)) << run.err;
      EXPECT_TRUE(run.err.ends_with("\r\033[K")) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
    EXPECT_TRUE(run.out.ends_with("終了しました\n")) << run.out;
  }
}

}  // namespace
}  // namespace pixolo
