// End-to-end runs of the pixolo-convert program on generated bitmaps.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/convert_program.h"
#include "tests/support/pictures.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

using test::GetUint32;
using test::kCLocale;
using test::Locale;
using test::MakeBmp;
using test::NamesIn;
using test::Output;
using test::ProgramEnvironment;
using test::ReadBytes;
using test::ReadText;
using test::Rgb;
using test::RunConvert;
using test::RunResult;
using test::TempDir;
using test::WriteBytes;

namespace fs = std::filesystem;

// What a test does while the program runs, each time more comes on its
// standard error: given the program's process id and all that came so far.
using WhileRunning = std::function<void(pid_t pid, const std::string& errSoFar)>;

// Runs the program in `folder` with `args` under `locale`, its standard
// error a pseudo-terminal `columns` wide, or a pipe when `terminal` is
// false, and its standard output a file. Returns the exit status and what
// came on standard error.
RunResult RunWithErrorsOn(const TempDir& folder, const std::vector<std::string>& args,
                          bool terminal, unsigned short columns = 80,
                          const Locale& locale = kCLocale, const WhileRunning& whileRunning = {}) {
  RunResult run;
  int reader = -1;
  int writer = -1;
  if (terminal) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 24;
    if (::openpty(&reader, &writer, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return run;
    }
    // Bytes as the program wrote them, without "\n" made "\r\n".
    termios mode{};
    ::tcgetattr(writer, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(writer, TCSANOW, &mode);
  } else {
    int ends[2];
    if (::pipe(ends) != 0) {
      ADD_FAILURE() << "no pipe";
      return run;
    }
    reader = ends[0];
    writer = ends[1];
  }
  const fs::path outPath = folder.path() / ".stdout";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, writer, 2);
  posix_spawn_file_actions_addclose(&actions, writer);
  posix_spawn_file_actions_addclose(&actions, reader);
  std::vector<std::string> all = {PIXOLO_CONVERT_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ProgramEnvironment environment(locale);
  const int spawned =
      posix_spawn(&pid, PIXOLO_CONVERT_PATH, &actions, nullptr, argv.data(), environment.get());
  posix_spawn_file_actions_destroy(&actions);
  ::close(writer);
  if (spawned == 0) {
    // Until the last writer is gone (end of file on a pipe, EIO on a
    // pseudo-terminal), or the program is killed at the deadline.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buffer[4096];
    for (;;) {
      pollfd waiting = {reader, POLLIN, 0};
      if (::poll(&waiting, 1, 100) == 0) {
        if (std::chrono::steady_clock::now() < end) continue;
        run.timedOut = true;
        ::kill(pid, SIGKILL);
        break;
      }
      const ssize_t got = ::read(reader, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      run.err.append(buffer, static_cast<std::size_t>(got));
      if (whileRunning) whileRunning(pid, run.err);
    }
    int wait = 0;
    while (::waitpid(pid, &wait, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wait)) run.status = WEXITSTATUS(wait);
  } else {
    ADD_FAILURE() << "cannot start " << PIXOLO_CONVERT_PATH;
  }
  ::close(reader);
  run.out = ReadText(outPath);
  fs::remove(outPath);
  return run;
}

class CliTest : public ::testing::Test {
 protected:
  void Picture(const std::string& name, int width = 16, int height = 8) {
    WriteBytes(dir.File(name), MakeBmp(width, height, [](int x, int y) {
                 return Rgb{static_cast<uint8_t>(16 * x), static_cast<uint8_t>(30 * y), 200};
               }));
  }
  void ExpectPageImage(const std::string& name) {
    const std::vector<uint8_t> page = ReadBytes(dir.File(name));
    ASSERT_EQ(page.size(), 30351u) << name;
    EXPECT_EQ(std::vector<uint8_t>(page.begin(), page.begin() + 7),
              (std::vector<uint8_t>{0xFE, 0x00, 0x00, 0x87, 0x76, 0x00, 0x00}))
        << name;
  }

  TempDir dir;
};

TEST_F(CliTest, ConvertsEveryFileAndNamesWhatItWrote) {
  Picture("a.bmp");
  Picture("B.BMP");
  Picture("c.bmp");
  const RunResult run = RunConvert(dir, {"a.bmp", "B.BMP", "c.bmp"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{
                                "a.bmp -> a.S60 a.S61", "B.BMP -> B.S60 B.S61",
                                "c.bmp -> c.S60 c.S61", "終了しました"}));
  for (const char* name : {"a.S60", "a.S61", "B.S60", "B.S61", "c.S60", "c.S61"}) {
    ExpectPageImage(name);
  }
}

// A 16 x 8 picture: columns 0..3 black, 4..11 grey (109), 12..15 white. With
// the default options the palette is black, black, black, white (levels
// 7, 7, 7 stored as 0x77 0x07), grey is nearer black than white, so every
// line is twelve dots of index 0 and four of index 3: bytes 00 00 00 FF.
TEST_F(CliTest, BandPicturePagesAndCheckBitmapAsWorkedOut) {
  WriteBytes(dir.File("bands.bmp"), MakeBmp(16, 8, [](int x, int) -> Rgb {
               if (x < 4) return {0, 0, 0};
               if (x < 12) return {109, 109, 109};
               return {255, 255, 255};
             }));
  auto expectedPage = [](int lines) {
    std::vector<uint8_t> page(30351, 0);
    page[0] = 0xFE;
    page[3] = 0x87;
    page[4] = 0x76;
    for (int line = 0; line < lines; ++line) page[7 + 128 * line + 3] = 0xFF;
    page[30349] = 0x77;
    page[30350] = 0x07;
    return page;
  };
  struct Case {
    const char* interlace;
    int linesPerPage;  // interlaced: 4 source rows in each page; else 8
    int checkLines;
  };
  for (const Case c : {Case{"on", 4, 8}, Case{"off", 8, 16}}) {
    const RunResult run =
        RunConvert(dir, {"--interlace", c.interlace, "--check-bitmap", "yes", "bands.bmp"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(dir.File("bands.S60")), expectedPage(c.linesPerPage)) << c.interlace;
    // The interlaced run's ".S61" stays as it was through the run without.
    EXPECT_EQ(ReadBytes(dir.File("bands.S61")), expectedPage(4)) << c.interlace;

    std::vector<uint8_t> row(48, 0x00);
    std::fill(row.begin() + 36, row.end(), 0xFF);
    const std::vector<uint8_t> check = ReadBytes(dir.File("TEST_bands.bmp"));
    ASSERT_EQ(check.size(), 54u + 48 * c.checkLines) << c.interlace;
    for (int j = 0; j < c.checkLines; ++j) {
      EXPECT_TRUE(std::equal(row.begin(), row.end(), check.begin() + 54 + 48 * j))
          << c.interlace << " row " << j;
    }
  }
}

TEST_F(CliTest, NotInterlacedWithCheckBitmapIntoOutputFolder) {
  Picture("cat.bmp");
  fs::create_directory(dir.path() / "out");
  const RunResult run = RunConvert(
      dir, {"--interlace", "off", "--check-bitmap=yes", "-o", "out", dir.File("cat.bmp")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{
                                dir.File("cat.bmp") + " -> out/cat.S60 out/TEST_cat.bmp",
                                "終了しました"}));
  EXPECT_EQ(NamesIn(dir.path() / "out"), (std::vector<std::string>{"TEST_cat.bmp", "cat.S60"}));
  ExpectPageImage("out/cat.S60");
  // 16 x 8 shown with every line twice: 16 lines of 48 bytes.
  const std::vector<uint8_t> check = ReadBytes(dir.File("out/TEST_cat.bmp"));
  ASSERT_EQ(check.size(), 54u + 16 * 48);
  EXPECT_EQ(GetUint32(check, 2), 54u + 16 * 48);
  EXPECT_EQ(GetUint32(check, 18), 16u);
  EXPECT_EQ(GetUint32(check, 22), 16u);
}

TEST_F(CliTest, FailingSecondFileEndsTheRunAfterTheFirstFilesOutputs) {
  Picture("a.bmp");
  Picture("wide.bmp", 600, 8);
  Picture("c.bmp");
  const RunResult run = RunConvert(dir, {"--check-bitmap", "yes", "a.bmp", "wide.bmp", "c.bmp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "wide.bmp: 横幅が５１２を超えています\n");
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{"a.bmp -> a.S60 a.S61 TEST_a.bmp",
                                                      "横幅が５１２を超えています"}));
  ExpectPageImage("a.S60");
  ExpectPageImage("a.S61");
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"TEST_a.bmp", "a.S60", "a.S61",
                                                           "a.bmp", "c.bmp", "wide.bmp"}));
}

// Pictures that differ from each other, in size as well, so that the
// threads finish in another order than they started.
std::string PictureName(int n, const char* extension) {
  std::string name = "p";
  name += std::to_string(n);
  name += extension;
  return name;
}

void VariedPictures(const TempDir& dir, int count) {
  for (int n = 0; n < count; ++n) {
    const int width = 8 + 4 * ((n * 37) % 100);
    const int height = 8 + (n * 53) % 200;
    WriteBytes(dir.File(PictureName(n, ".bmp")), MakeBmp(width, height, [n](int x, int y) {
                 return Rgb{static_cast<uint8_t>(x * (n + 3)), static_cast<uint8_t>(y * 7 + n * 20),
                            static_cast<uint8_t>((x ^ y) * 5)};
               }));
  }
}

TEST_F(CliTest, ParallelRunWritesAndPrintsWhatARunOneByOneDoes) {
  constexpr int kCount = 9;
  VariedPictures(dir, kCount);
  fs::create_directory(dir.path() / "one");
  fs::create_directory(dir.path() / "many");
  std::vector<std::string> names;
  for (int n = 0; n < kCount; ++n) names.push_back(PictureName(n, ".bmp"));
  auto run = [&](const std::string& jobs, const std::string& folder) {
    std::vector<std::string> args = {"-j", jobs, "-o", folder, "--check-bitmap", "yes",
                                     "--intermediate", "yes", "--tiles", "yes", "--colours", "5"};
    args.insert(args.end(), names.begin(), names.end());
    return RunConvert(dir, args);
  };
  const RunResult one = run("1", "one");
  const RunResult many = run("3", "many");
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(many.status, 0) << many.err;
  // The same lines but for the output folder's name.
  auto withoutFolder = [](const std::string& text, const std::string& folder) {
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
      if (text.compare(at, folder.size(), folder) == 0) {
        at += folder.size();
      } else {
        kept += text[at++];
      }
    }
    return kept;
  };
  EXPECT_EQ(withoutFolder(many.out, "many/"), withoutFolder(one.out, "one/"));
  EXPECT_NE(many.out.find("many/p8.S60"), std::string::npos);
  ASSERT_EQ(NamesIn(dir.path() / "one"), NamesIn(dir.path() / "many"));
  // Five colours: both GRAPHIC 5 and both GRAPHIC 6 pages and the check bitmap.
  EXPECT_EQ(NamesIn(dir.path() / "one").size(), 5u * kCount);
  for (const std::string& name : NamesIn(dir.path() / "one")) {
    EXPECT_EQ(ReadBytes(dir.File("one/" + name)), ReadBytes(dir.File("many/" + name))) << name;
  }
}

TEST_F(CliTest, ParallelRunEndsWithTheFirstFailureInListOrder) {
  VariedPictures(dir, 4);
  Picture("wide.bmp", 600, 8);
  // The missing file fails at once, but it comes after the wide picture, whose
  // failure is therefore the outcome; the files before it are complete, and
  // as in a run of one file after another nothing after it is written.
  const RunResult run =
      RunConvert(dir, {"-j3", "p0.bmp", "p1.bmp", "wide.bmp", "missing.bmp", "p2.bmp", "p3.bmp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "wide.bmp: 横幅が５１２を超えています\n");
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{"p0.bmp -> p0.S60 p0.S61",
                                                      "p1.bmp -> p1.S60 p1.S61",
                                                      "横幅が５１２を超えています"}));
  for (const char* name : {"p0.S60", "p0.S61", "p1.S60", "p1.S61"}) ExpectPageImage(name);
  // Nothing of the later files, not even a temporary.
  EXPECT_EQ(NamesIn(dir.path()),
            (std::vector<std::string>{"p0.S60", "p0.S61", "p0.bmp", "p1.S60", "p1.S61", "p1.bmp",
                                      "p2.bmp", "p3.bmp", "wide.bmp"}));
}

TEST_F(CliTest, ParallelRunStopsAtAnOutputThatCannotBeCreated) {
  VariedPictures(dir, 6);
  // p2's odd page cannot replace a folder: none of its outputs is written, as
  // in a run of one file after another, and nothing after it is written.
  fs::create_directory(dir.path() / "p2.S61");
  const RunResult run = RunConvert(
      dir, {"-j2", "p0.bmp", "p1.bmp", "p2.bmp", "p3.bmp", "p4.bmp", "p5.bmp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "p2.bmp: ファイルを作成できませんでした\np2.S61: Is a directory\n");
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{"p0.bmp -> p0.S60 p0.S61",
                                                      "p1.bmp -> p1.S60 p1.S61",
                                                      "ファイルを作成できませんでした"}));
  EXPECT_EQ(NamesIn(dir.path()),
            (std::vector<std::string>{"p0.S60", "p0.S61", "p0.bmp", "p1.S60", "p1.S61", "p1.bmp",
                                      "p2.S61", "p2.bmp", "p3.bmp", "p4.bmp", "p5.bmp"}));
}

TEST_F(CliTest, OutputThatCannotBeCreatedEndsTheRun) {
  Picture("a.bmp");
  Picture("b.bmp");
  // A folder of the page image's name cannot be replaced, not even by root.
  fs::create_directory(dir.path() / "b.S60");
  for (const char* jobs : {"-j1", "-j2"}) {
    const RunResult run = RunConvert(dir, {jobs, "b.bmp", "a.bmp"});
    EXPECT_EQ(run.status, 1) << jobs;
    EXPECT_EQ(run.err, "b.bmp: ファイルを作成できませんでした\nb.S60: Is a directory\n") << jobs;
    EXPECT_EQ(run.OutLines(), std::vector<std::string>{"ファイルを作成できませんでした"});
    EXPECT_FALSE(fs::exists(dir.path() / "a.S60")) << jobs;
  }
}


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
// An output of the name of a symbolic link replaces the link: the file it
// leads to keeps its bytes.
TEST_F(CliTest, OutputThatIsASymbolicLinkReplacesTheLink) {
  fs::create_directory(dir.path() / "pics");
  Picture("pics/a.bmp");
  WriteBytes(dir.File("notes.txt"), {'h', 'i', '\n'});
  fs::create_symlink("../notes.txt", dir.path() / "pics/a.S60");
  const RunResult run = RunConvert(dir, {"pics/a.bmp"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::is_symlink(dir.path() / "pics/a.S60"));
  ExpectPageImage("pics/a.S60");
  EXPECT_EQ(ReadBytes(dir.File("notes.txt")), (std::vector<uint8_t>{'h', 'i', '\n'}));
}

// With -k every file is tried: each failure is one "FILE: message" line on
// standard error (a write failure followed by the output's path and the
// system's reason), the files that fail change none of their outputs, the
// others are written, and the last line counts the failures. One thread and
// two give the same lines and files.
TEST_F(CliTest, KeepGoingTriesEveryFileAndCountsTheFailures) {
  VariedPictures(dir, 3);
  Picture("wide.bmp", 600, 8);
  Picture("q.bmp");
  // q's odd page cannot replace a folder: a write failure, after q.S60 is staged.
  fs::create_directories(dir.path() / "out" / "q.S61");
  struct Case {
    const char* where;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"start", {"wide.bmp", "p0.bmp", "p1.bmp", "p2.bmp"}},
      {"middle", {"p0.bmp", "q.bmp", "p1.bmp", "wide.bmp", "p2.bmp"}},
      {"end", {"p0.bmp", "p1.bmp", "p2.bmp", "q.bmp"}},
      {"all", {"q.bmp", "wide.bmp"}},
      {"none", {"p0.bmp", "p1.bmp"}},
  };
  for (const Case& c : cases) {
    std::string err;
    std::vector<std::string> out;
    std::vector<std::string> written = {"q.S61"};
    int failed = 0;
    for (const std::string& file : c.files) {
      const std::string base = file.substr(0, file.size() - 4);
      if (file == "wide.bmp") {
        err += "wide.bmp: 横幅が５１２を超えています\n";
        ++failed;
      } else if (file == "q.bmp") {
        err += "q.bmp: ファイルを作成できませんでした\nout/q.S61: Is a directory\n";
        ++failed;
      } else {
        out.push_back(file + " -> out/" + base + ".S60 out/" + base + ".S61");
        written.push_back(base + ".S60");
        written.push_back(base + ".S61");
      }
    }
    out.push_back(failed == 0 ? "終了しました"
                              : std::to_string(c.files.size()) + " 個のファイルのうち " +
                                    std::to_string(failed) + " 個が失敗しました");
    std::sort(written.begin(), written.end());
    for (const char* jobs : {"-j1", "-j2"}) {
      SCOPED_TRACE(std::string(c.where) + " " + jobs);
      std::vector<std::string> args = {"-k", jobs, "-o", "out"};
      args.insert(args.end(), c.files.begin(), c.files.end());
      const RunResult run = RunConvert(dir, args);
      EXPECT_EQ(run.status, failed == 0 ? 0 : 1);
      EXPECT_EQ(run.err, err);
      EXPECT_EQ(run.OutLines(), out);
      EXPECT_EQ(NamesIn(dir.path() / "out"), written);
      EXPECT_TRUE(fs::is_directory(dir.path() / "out" / "q.S61"));
      for (const auto& entry : fs::directory_iterator(dir.path() / "out")) {
        if (entry.path().filename() != "q.S61") fs::remove(entry.path());
      }
    }
  }
}

TEST_F(CliTest, MissingFileAndWrongExtensionAreFileFailures) {
  Picture("a.bmp");
  const RunResult missing = RunConvert(dir, {"nothing.bmp", "a.bmp"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "nothing.bmp: ファイルが見つかりません\n");
  const RunResult text = RunConvert(dir, {"notes.txt"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.OutLines(), std::vector<std::string>{"ＢＭＰファイルを指定して下さい"});
  EXPECT_FALSE(fs::exists(dir.path() / "a.S60"));
}

TEST_F(CliTest, DoubleDashEndsTheOptions) {
  Picture("-x.bmp");
  const RunResult run = RunConvert(dir, {"--colours", "2", "--", "-x.bmp"});
  EXPECT_EQ(run.status, 0) << run.err;
  ExpectPageImage("-x.S60");
  ExpectPageImage("-x.S61");
}

// Names with blanks, Japanese names and names that look like options: each
// file's outputs go beside it under its own name.
TEST_F(CliTest, UnusualNamesGetTheirOutputsBesideThem) {
  fs::create_directory(dir.path() / "my pictures");
  fs::create_directory(dir.path() / "写真 フォルダ");
  const std::vector<std::string> sources = {"my pictures/cat picture.bmp", "写真 フォルダ/猫の絵.bmp",
                                            "-pic.bmp", "--help.bmp", "写真 フォルダ/-o.BMP"};
  for (const std::string& source : sources) Picture(source);

  std::vector<std::string> args = {"--check-bitmap", "yes", "--"};
  args.insert(args.end(), sources.begin(), sources.end());
  const RunResult run = RunConvert(dir, args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.OutLines(),
            (std::vector<std::string>{
                "my pictures/cat picture.bmp -> my pictures/cat picture.S60 "
                "my pictures/cat picture.S61 my pictures/TEST_cat picture.bmp",
                "写真 フォルダ/猫の絵.bmp -> 写真 フォルダ/猫の絵.S60 写真 フォルダ/猫の絵.S61 "
                "写真 フォルダ/TEST_猫の絵.bmp",
                "-pic.bmp -> -pic.S60 -pic.S61 TEST_-pic.bmp",
                "--help.bmp -> --help.S60 --help.S61 TEST_--help.bmp",
                "写真 フォルダ/-o.BMP -> 写真 フォルダ/-o.S60 写真 フォルダ/-o.S61 "
                "写真 フォルダ/TEST_-o.bmp",
                "終了しました"}));
  for (const char* page : {"my pictures/cat picture.S60", "my pictures/cat picture.S61",
                           "写真 フォルダ/猫の絵.S60", "写真 フォルダ/猫の絵.S61", "-pic.S60",
                           "-pic.S61", "--help.S60", "--help.S61", "写真 フォルダ/-o.S60",
                           "写真 フォルダ/-o.S61"}) {
    ExpectPageImage(page);
  }
  EXPECT_EQ(NamesIn(dir.path() / "写真 フォルダ"),
            (std::vector<std::string>{"-o.BMP", "-o.S60", "-o.S61", "TEST_-o.bmp",
                                      "TEST_猫の絵.bmp", "猫の絵.S60", "猫の絵.S61", "猫の絵.bmp"}));
}

// The loader reads a name without the blanks at its end, and the outputs are
// named after the file it read.
TEST_F(CliTest, NameWithTrailingBlanksGivesTheOutputsOfTheFileRead) {
  Picture("pic.bmp");
  const RunResult run = RunConvert(dir, {"--check-bitmap", "yes", "pic.bmp \t"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The tab is quoted, as in every name shown on a line.
  EXPECT_EQ(run.OutLines(),
            (std::vector<std::string>{"'pic.bmp '$'\\t' -> pic.S60 pic.S61 TEST_pic.bmp",
                                      "終了しました"}));
  EXPECT_EQ(NamesIn(dir.path()),
            (std::vector<std::string>{"TEST_pic.bmp", "pic.S60", "pic.S61", "pic.bmp"}));
}

// A folder or a named pipe under a bitmap's name is a file that fails: a
// message and exit status 1, at once, and nothing after it is converted.
TEST_F(CliTest, FolderOrPipeNamedLikeABitmapFailsWithoutWaiting) {
  Picture("a.bmp");
  Picture("b.bmp");
  struct Case {
    const char* kind;
    std::vector<std::string> args;
    std::vector<std::string> out;
  };
  const Case cases[] = {
      {"folder", {"x.bmp", "a.bmp"}, {"ファイルをオープンできません"}},
      {"pipe", {"x.bmp", "a.bmp"}, {"ファイルをオープンできません"}},
      {"pipe",
       {"-j2", "b.bmp", "x.bmp", "a.bmp"},
       {"b.bmp -> b.S60 b.S61", "ファイルをオープンできません"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + (" " + c.args[0]));
    fs::remove_all(dir.path() / "x.bmp");
    fs::remove(dir.path() / "b.S60");
    fs::remove(dir.path() / "b.S61");
    if (std::string(c.kind) == "folder") {
      fs::create_directory(dir.path() / "x.bmp");
    } else {
      ASSERT_EQ(::mkfifo(dir.File("x.bmp").c_str(), 0644), 0);
    }
    const RunResult run = RunConvert(dir, c.args, std::chrono::seconds(10));
    ASSERT_FALSE(run.timedOut) << "the program did not come back";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "x.bmp: ファイルをオープンできません\n");
    EXPECT_EQ(run.OutLines(), c.out);
    EXPECT_FALSE(fs::exists(dir.path() / "x.S60"));
    EXPECT_FALSE(fs::exists(dir.path() / "a.S60"));
  }
}

TEST_F(CliTest, UsageErrorsConvertNothing) {
  Picture("a.bmp");
  const std::vector<std::string> cases[] = {
      {},
      {"--"},
      {"--colours", "2"},
      {"--colours", "1", "a.bmp"},
      {"--colours", "17", "a.bmp"},
      {"--colours", "4x", "a.bmp"},
      {"--colours=", "a.bmp"},
      {"--interlace", "yes", "a.bmp"},
      {"--tiles", "on", "a.bmp"},
      {"--method", "E", "a.bmp"},
      {"--method", "AB", "a.bmp"},
      {"--check-bitmap", "maybe", "a.bmp"},
      {"--bogus", "a.bmp"},
      {"-x.bmp"},
      {"a.bmp", "-pic.bmp"},
      {"a.bmp", "--tiles"},
      {"a.bmp", "-o"},
      {"-j", "0", "a.bmp"},
      {"--jobs=257", "a.bmp"},
      {"-jx", "a.bmp"},
      {"a.bmp", "-j"},
  };
  for (const auto& args : cases) {
    const RunResult run = RunConvert(dir, args);
    const std::string shown = args.empty() ? "(none)" : args[0] + " " + args.back();
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_NE(run.err, "") << shown;
  }
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.bmp"});
}

TEST_F(CliTest, HelpListsEveryOptionAndTheExitStatus) {
  const RunResult run = RunConvert(dir, {"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* text :
       {"--interlace on|off", "--colours N", "--colour0-black yes|no", "--force-white yes|no",
        "--intermediate yes|no", "--tiles yes|no", "--method A|B|C|D", "--check-bitmap yes|no",
        "-o, --output-dir DIR", "--colors", "--color0-black", "--progress yes|no|auto",
        "-k, --keep-going", "-h, --help", "-V, --version", "Exit status: 0"}) {
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
  }
  const RunResult version = RunConvert(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("pixolo-convert ", 0), 0u);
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

// Outputs that cannot be written as asked stop the run before any file is
// converted: a missing or wrong output folder, or two files that would write
// the same path, however each is spelt.
TEST_F(CliTest, OutputProblemsAreUsageErrorsBeforeAnythingIsConverted) {
  fs::create_directory(dir.path() / "d1");
  fs::create_directory(dir.path() / "d2");
  fs::create_directory(dir.path() / "out");
  fs::create_directory_symlink("d1", dir.path() / "alias");
  for (const char* name : {"a.bmp", "a.BMP", "d1/x.bmp", "d2/x.bmp"}) Picture(name);
  WriteBytes(dir.File("notes.txt"), {'h', 'i'});
  const std::vector<std::string> before = NamesIn(dir.path());
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"-o", "missing", "a.bmp"}, "option '--output-dir': 'missing' does not exist"},
      {{"--output-dir=notes.txt", "a.bmp"}, "option '--output-dir': 'notes.txt' is not a folder"},
      {{"-o", "out", "d1/x.bmp", "d2/x.bmp"},
       "'d1/x.bmp' and 'd2/x.bmp' would both write 'out/x.S60'"},
      {{"-oout/", "a.bmp", "d1/x.bmp", "--check-bitmap=yes", "d2/x.bmp"},
       "'d1/x.bmp' and 'd2/x.bmp' would both write 'out/x.S60'"},
      {{"./a.bmp", "a.bmp"}, "'./a.bmp' and 'a.bmp' would both write 'a.S60'"},
      {{"a.bmp", "d1/../a.bmp"}, "'a.bmp' and 'd1/../a.bmp' would both write 'd1/../a.S60'"},
      {{"--interlace=off", "a.bmp", dir.File("a.bmp")},
       "'a.bmp' and '" + dir.File("a.bmp") + "' would both write '" + dir.File("a.S60") + "'"},
      {{"a.bmp", "a.BMP"}, "'a.bmp' and 'a.BMP' would both write 'a.S60'"},
      {{"d1/x.bmp", "alias/x.bmp"}, "'d1/x.bmp' and 'alias/x.bmp' would both write 'alias/x.S60'"},
      {{"a.bmp", "d1/x.bmp", "-j2", "a.bmp"}, "'a.bmp' is given twice"},
  };
  for (const Case& c : cases) {
    const RunResult run = RunConvert(dir, c.args);
    SCOPED_TRACE(c.error);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "pixolo-convert: " + c.error +
                           "\nTry 'pixolo-convert --help' for more information.\n");
  }
  EXPECT_EQ(NamesIn(dir.path()), before);
  EXPECT_EQ(NamesIn(dir.path() / "out"), std::vector<std::string>{});

  // The same names apart: converted.
  const RunResult apart = RunConvert(dir, {"-o", "out", "--check-bitmap=yes", "d1/x.bmp", "a.bmp"});
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_EQ(NamesIn(dir.path() / "out"),
            (std::vector<std::string>{"TEST_a.bmp", "TEST_x.bmp", "a.S60", "a.S61", "x.S60",
                                      "x.S61"}));
}

// An output that is one of the inputs, under its own name or through a
// link or an output folder, stops the run before any file is converted,
// naming both; neither the input nor the file a link names changes.
TEST_F(CliTest, AnOutputThatIsAnInputIsAUsageError) {
  fs::create_directory(dir.path() / "d1");
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "TEST_c.bmp", "pic.S60", "d1/a.S60"}) {
    Picture(name);
  }
  fs::create_symlink("c.bmp", dir.path() / "a.S60");
  fs::create_hard_link(dir.path() / "c.bmp", dir.path() / "b.S61");
  const std::vector<std::string> before = NamesIn(dir.path());
  const std::vector<uint8_t> input = ReadBytes(dir.File("c.bmp"));
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--check-bitmap=yes", "c.bmp", "TEST_c.bmp"},
       "'c.bmp' would write 'TEST_c.bmp', which is the input 'TEST_c.bmp'"},
      {{"pic.S60"}, "'pic.S60' would write over itself"},
      {{"--resize=fit", "pic.S60"}, "'pic.S60' would write over itself"},
      {{"a.bmp", "c.bmp"}, "'a.bmp' would write 'a.S60', which is the input 'c.bmp'"},
      {{"c.bmp", "b.bmp"}, "'b.bmp' would write 'b.S61', which is the input 'c.bmp'"},
      {{"-o", "d1", "a.bmp", "d1/a.S60"},
       "'a.bmp' would write 'd1/a.S60', which is the input 'd1/a.S60'"},
      {{"d1/../c.bmp", "--check-bitmap=yes", "./TEST_c.bmp"},
       "'d1/../c.bmp' would write 'd1/../TEST_c.bmp', which is the input './TEST_c.bmp'"},
  };
  for (const Case& c : cases) {
    const RunResult run = RunConvert(dir, c.args);
    SCOPED_TRACE(c.error);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "pixolo-convert: " + c.error +
                           "\nTry 'pixolo-convert --help' for more information.\n");
  }
  EXPECT_EQ(NamesIn(dir.path()), before);
  EXPECT_EQ(NamesIn(dir.path() / "d1"), std::vector<std::string>{"a.S60"});
  EXPECT_EQ(ReadBytes(dir.File("c.bmp")), input);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "a.S60"));
}

// A file name that would break its line (a newline, an escape sequence,
// bytes that are not UTF-8) is quoted wherever the program shows it, so one
// file is always one line.
TEST_F(CliTest, FileNamesThatWouldBreakALineAreQuoted) {
  const std::string name = "new\nline\xff.bmp";
  Picture(name);
  const RunResult run = RunConvert(dir, {name, "missing\x1b.bmp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "'new'$'\\n''line'$'\\377''.bmp' -> 'new'$'\\n''line'$'\\377''.S60' "
                     "'new'$'\\n''line'$'\\377''.S61'\n"
                     "ファイルが見つかりません\n");
  EXPECT_EQ(run.err.substr(0, run.err.find(':')), "'missing'$'\\033''.bmp'");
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

// The columns a text takes on a terminal: the characters of three bytes in
// these tests are Japanese, two columns each.
int Columns(const std::string& text) {
  int columns = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;
    columns += c >= 0xE0 ? 2 : 1;
  }
  return columns;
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

// The colour of each dot that GRAPHIC 6 page images show, the top display
// row first: interlaced the rows take turns between page 0 (even rows) and
// page 1, otherwise each line of page 0 shows twice. Each palette entry's
// 3-bit levels become level * 255 / 7, as in the check bitmap.
std::vector<Rgb> ShownByGraphic6Pages(const std::vector<std::vector<uint8_t>>& pages, int width,
                                      int rows) {
  std::vector<Rgb> dots;
  for (int y = 0; y < rows; ++y) {
    const std::vector<uint8_t>& page = pages[pages.size() == 2 ? y % 2 : 0];
    for (int x = 0; x < width; ++x) {
      const uint8_t packed = page.at(7 + 256 * static_cast<std::size_t>(y / 2) + x / 2);
      const int index = x % 2 == 0 ? packed >> 4 : packed & 15;
      const uint8_t first = page.at(64135 + 2 * index);
      const uint8_t second = page.at(64136 + 2 * index);
      auto rgb8 = [](int level) { return static_cast<uint8_t>(level * 255 / 7); };
      dots.push_back({rgb8(first >> 4 & 7), rgb8(second & 7), rgb8(first & 7)});
    }
  }
  return dots;
}

// The check bitmap's dots, the top row first.
std::vector<Rgb> CheckBitmapDots(const std::vector<uint8_t>& bmp) {
  const int width = static_cast<int>(GetUint32(bmp, 18));
  const int rows = static_cast<int>(GetUint32(bmp, 22));
  std::vector<Rgb> dots;
  for (int y = 0; y < rows; ++y) {
    const std::size_t row = 54 + 3 * static_cast<std::size_t>(width) * (rows - 1 - y);
    for (int x = 0; x < width; ++x) {
      const std::size_t at = row + 3 * static_cast<std::size_t>(x);
      dots.push_back({bmp.at(at + 2), bmp.at(at + 1), bmp.at(at)});
    }
  }
  return dots;
}

// Above four colours the GRAPHIC 6 pages come after the GRAPHIC 5 ones and
// show exactly what the check bitmap shows.
TEST_F(CliTest, MoreThanFourColoursAlsoWriteGraphic6PagesShowingTheCheckBitmap) {
  WriteBytes(dir.File("p.bmp"), MakeBmp(40, 24, [](int x, int y) {
               return Rgb{static_cast<uint8_t>(6 * x), static_cast<uint8_t>(10 * y),
                          static_cast<uint8_t>((x * y) % 256)};
             }));
  struct Case {
    const char* colours;
    const char* interlace;
    std::string line;
    std::vector<const char*> pages;
    int rows;
  };
  const Case cases[] = {
      {"16", "on", "p.bmp -> p.S60 p.S61 p.S70 p.S71 TEST_p.bmp", {"p.S70", "p.S71"}, 24},
      {"5", "off", "p.bmp -> p.S60 p.S70 TEST_p.bmp", {"p.S70"}, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.colours) + " colours, interlace " + c.interlace);
    fs::remove(dir.path() / "p.S71");
    const RunResult run = RunConvert(
        dir, {"--colours", c.colours, "--interlace", c.interlace, "--check-bitmap", "yes", "p.bmp"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.OutLines(), (std::vector<std::string>{c.line, "終了しました"}));
    std::vector<std::vector<uint8_t>> pages;
    for (const char* name : c.pages) {
      pages.push_back(ReadBytes(dir.File(name)));
      ASSERT_EQ(pages.back().size(), 64167u) << name;
    }
    const std::vector<Rgb> check = CheckBitmapDots(ReadBytes(dir.File("TEST_p.bmp")));
    ASSERT_EQ(check.size(), 40u * c.rows);
    const std::vector<Rgb> shown = ShownByGraphic6Pages(pages, 40, c.rows);
    EXPECT_TRUE(shown == check) << "the pages show another picture than the check bitmap";
    // More than four colours are really used, so GRAPHIC 5 could not show them.
    std::vector<Rgb> distinct;
    for (const Rgb& dot : check) {
      if (std::find(distinct.begin(), distinct.end(), dot) == distinct.end()) distinct.push_back(dot);
    }
    EXPECT_GT(distinct.size(), 4u);
  }
  EXPECT_FALSE(fs::exists(dir.path() / "p.S71"));
}

TEST_F(CliTest, UpToFourColoursWriteNoGraphic6PagesAndLeaveOldOnes) {
  Picture("p.bmp");
  const std::vector<uint8_t> old = {1, 2, 3};
  WriteBytes(dir.File("p.S70"), old);
  WriteBytes(dir.File("p.S71"), old);
  for (const char* colours : {"2", "3", "4"}) {
    const RunResult run = RunConvert(dir, {"--colours", colours, "p.bmp"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.OutLines(), (std::vector<std::string>{"p.bmp -> p.S60 p.S61", "終了しました"}))
        << colours;
    EXPECT_EQ(ReadBytes(dir.File("p.S70")), old) << colours;
    EXPECT_EQ(ReadBytes(dir.File("p.S71")), old) << colours;
  }
}

// All or nothing: no output of the file changes, the GRAPHIC 5 pages staged
// before the failure included.
TEST_F(CliTest, OddGraphic6PageThatCannotBeCreatedFailsTheFile) {
  Picture("p.bmp");
  const std::vector<uint8_t> old = {1, 2, 3};
  WriteBytes(dir.File("p.S60"), old);
  // A folder of the page's name cannot be replaced by a file, even as root.
  fs::create_directory(dir.path() / "p.S71");
  const RunResult run = RunConvert(dir, {"--colours", "5", "--check-bitmap", "yes", "p.bmp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "p.bmp: ファイルを作成できませんでした\np.S71: Is a directory\n");
  EXPECT_EQ(run.OutLines(), std::vector<std::string>{"ファイルを作成できませんでした"});
  EXPECT_TRUE(fs::is_directory(dir.path() / "p.S71"));
  EXPECT_EQ(ReadBytes(dir.File("p.S60")), old);
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"p.S60", "p.S71", "p.bmp"}));
}

// ---------------------------------------------------------------------------
// In the user's language

// The per-file message and the outcome line of a missing file, of a picture
// too wide, of one that cannot be imported, of a batch that converted every
// file and of one that kept going past a failure, in the language the
// environment chooses. The program's
// own Japanese comes byte for byte under ja and under the C locale.
TEST_F(CliTest, MessagesAndOutcomeInTheEnvironmentsLanguage) {
  Picture("a.bmp");
  Picture("b.bmp");
  Picture("wide.bmp", 600, 8);
  WriteBytes(dir.File("notes.png"), {'n', 'o', 't', 'e', 's'});
  struct Case {
    Locale locale;
    std::string notFound;    // the message of a missing file
    std::string tooWide;     // of a picture 600 dots wide
    std::string unreadable;  // of a picture the import cannot read
    std::string finished;    // the outcome of a batch that converted every file
    std::string oneOfTwo;    // of one that kept going: 1 of 2 files failed
  };
  const std::string japanese[] = {"ファイルが見つかりません", "横幅が５１２を超えています",
                                  "画像を読み込めません", "終了しました",
                                  "2 個のファイルのうち 1 個が失敗しました"};
  const std::string english[] = {"File not found", "The width exceeds 512", "Cannot read the picture",
                                 "Finished", "1 of 2 files failed"};
  const std::string dutch[] = {"Bestand niet gevonden", "De breedte is groter dan 512",
                               "Kan de afbeelding niet lezen", "Klaar",
                               "1 van de 2 bestanden is mislukt"};
  const std::string spanish[] = {"No se encuentra el archivo", "El ancho supera 512",
                                 "No se puede leer la imagen", "Terminado", "Falló 1 de 2 archivos"};
  const auto in = [](const Locale& locale, const std::string (&texts)[5]) {
    return Case{locale, texts[0], texts[1], texts[2], texts[3], texts[4]};
  };
  const Case cases[] = {
      in({"LANG=en_US.UTF-8"}, english),
      in({"LANG=es_ES.UTF-8"}, spanish),
      {{"LANG=pt_BR.UTF-8"}, "Arquivo não encontrado", "A largura passa de 512",
       "Não é possível ler a imagem", "Concluído", "1 de 2 arquivos falhou"},
      in({"LANG=nl_NL.UTF-8"}, dutch),
      in({"LANG=ja_JP.UTF-8"}, japanese),
      in({"LANG=C.UTF-8"}, japanese),
      in({"LANG=de_DE.UTF-8"}, english),
      // No locale at all, and C, which LANGUAGE does not change.
      in({}, japanese),
      in({"LANGUAGE=nl", "LC_ALL=C"}, japanese),
      // LANGUAGE's first language that has a catalogue wins over the locale.
      in({"LANGUAGE=de:nl:es", "LANG=en_US.UTF-8"}, dutch),
      in({"LANGUAGE=", "LANG=es_ES.UTF-8"}, spanish),
      // LC_ALL over LC_MESSAGES over LANG.
      in({"LC_ALL=es_ES.UTF-8", "LC_MESSAGES=nl_NL.UTF-8", "LANG=ja_JP.UTF-8"}, spanish),
      in({"LC_MESSAGES=nl_NL.UTF-8", "LANG=ja_JP.UTF-8"}, dutch),
  };
  const auto run = [&](const Locale& locale, const std::vector<std::string>& args) {
    return RunConvert(dir, args, std::chrono::seconds(60), Output::kCaught, locale);
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& variable : c.locale) shown += variable + " ";
    SCOPED_TRACE(shown.empty() ? "no locale" : shown);

    const RunResult missing = run(c.locale, {"missing.bmp"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "missing.bmp: " + c.notFound + "\n");
    EXPECT_EQ(missing.out, c.notFound + "\n");

    const RunResult wide = run(c.locale, {"wide.bmp"});
    EXPECT_EQ(wide.status, 1);
    EXPECT_EQ(wide.err, "wide.bmp: " + c.tooWide + "\n");
    EXPECT_EQ(wide.out, c.tooWide + "\n");

    const RunResult unreadable = run(c.locale, {"--resize", "fit", "notes.png"});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.err, "notes.png: " + c.unreadable + "\n");
    EXPECT_EQ(unreadable.out, c.unreadable + "\n");

    const RunResult batch = run(c.locale, {"a.bmp", "b.bmp"});
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.OutLines(), (std::vector<std::string>{"a.bmp -> a.S60 a.S61",
                                                          "b.bmp -> b.S60 b.S61", c.finished}));

    const RunResult keptGoing = run(c.locale, {"-k", "missing.bmp", "a.bmp"});
    EXPECT_EQ(keptGoing.status, 1);
    EXPECT_EQ(keptGoing.OutLines(), (std::vector<std::string>{"a.bmp -> a.S60 a.S61", c.oneOfTwo}));
  }
}

// --help is English under the C locale, as the program writes it, and in
// the user's language otherwise; every line fits 80 columns in each.
TEST_F(CliTest, HelpInTheEnvironmentsLanguage) {
  struct Case {
    Locale locale;
    std::string start;    // the first line
    std::string outcome;  // how it names the outcome of a batch
  };
  const Case cases[] = {
      {kCLocale, "Usage: pixolo-convert [options] FILE...\n", "\"終了しました\" (finished)"},
      {{}, "Usage: pixolo-convert [options] FILE...\n", "\"終了しました\" (finished)"},
      {{"LANG=en_GB.UTF-8"}, "Usage: pixolo-convert [options] FILE...\n", "\"Finished\""},
      {{"LANG=de_DE.UTF-8"}, "Usage: pixolo-convert [options] FILE...\n", "\"Finished\""},
      {{"LANG=ja_JP.UTF-8"}, "使い方: pixolo-convert [オプション] FILE...\n", "「終了しました」"},
      {{"LANG=es_ES.UTF-8"}, "Uso: pixolo-convert [opciones] FILE...\n", "\"Terminado\""},
      {{"LANG=pt_BR.UTF-8"}, "Uso: pixolo-convert [opções] FILE...\n", "\"Concluído\""},
      {{"LANG=nl_NL.UTF-8"}, "Gebruik: pixolo-convert [opties] FILE...\n", "\"Klaar\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const RunResult run =
        RunConvert(dir, {"--help"}, std::chrono::seconds(60), Output::kCaught, c.locale);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with(c.start)) << run.out;
    EXPECT_NE(run.out.find(c.outcome), std::string::npos) << run.out;
    // Every option is named as it is typed.
    for (const char* option : {"--interlace on|off", "--method A|B|C|D", "--resize none|fit|fill",
                               "-k, --keep-going",
                               "--progress yes|no|auto", "-V, --version"}) {
      EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
    for (const std::string& line : run.OutLines()) EXPECT_LE(Columns(line), 80) << line;
  }
}

// Usage errors, getopt_long's refusals among them, and the line after them:
// English under the C locale, the user's language otherwise.
TEST_F(CliTest, UsageErrorsInTheEnvironmentsLanguage) {
  Picture("a.bmp");
  struct Case {
    Locale locale;
    std::vector<std::string> args;
    std::string err;
  };
  const std::string tryHelp = "Try 'pixolo-convert --help' for more information.\n";
  const Case cases[] = {
      {kCLocale, {"--colours", "1", "a.bmp"},
       "pixolo-convert: --colours takes a number from 2 to 16, not '1'\n" + tryHelp},
      {{"LANG=C.UTF-8"}, {"--inter=on", "a.bmp"},
       "pixolo-convert: option '--inter' is ambiguous; it could be '--interlace' or "
       "'--intermediate'\n" + tryHelp},
      {kCLocale, {}, "pixolo-convert: ファイルを指定して下さい\n" + tryHelp},
      {{"LANG=en_US.UTF-8"}, {}, "pixolo-convert: Please specify the files\n" + tryHelp},
      {{"LANG=ja_JP.UTF-8"}, {"--colours", "1", "a.bmp"},
       "pixolo-convert: --colours には 2 から 16 までの数を指定します（'1' は使えません）\n"
       "詳しくは 'pixolo-convert --help' を見てください。\n"},
      {{"LANG=es_ES.UTF-8"}, {"--c=3", "a.bmp"},
       "pixolo-convert: la opción '--c' es ambigua; puede ser '--colours', '--colour0-black' o "
       "'--check-bitmap'\n"
       "Pruebe 'pixolo-convert --help' para más información.\n"},
      {{"LANG=pt_BR.UTF-8"}, {"-x", "a.bmp"},
       "pixolo-convert: opção desconhecida '-x'\n"
       "Experimente 'pixolo-convert --help' para mais informações.\n"},
      {{"LANG=nl_NL.UTF-8"}, {"-o", "missing", "a.bmp"},
       "pixolo-convert: optie '--output-dir': 'missing' bestaat niet\n"
       "Probeer 'pixolo-convert --help' voor meer informatie.\n"},
      {{"LANG=nl_NL.UTF-8"}, {"--resize", "stretch", "a.bmp"},
       "pixolo-convert: --resize accepteert none, fit of fill, niet 'stretch'\n"
       "Probeer 'pixolo-convert --help' voor meer informatie.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const RunResult run = RunConvert(dir, c.args, std::chrono::seconds(60), Output::kCaught, c.locale);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

// The progress line's words in the user's language; on a narrow terminal
// its head is cut between characters, never inside one.
TEST_F(CliTest, ProgressLineInTheEnvironmentsLanguage) {
  Picture("a.bmp");
  Picture("wide.bmp", 600, 8);
  Picture("c.bmp");
  struct Case {
    Locale locale;
    unsigned short columns;
    std::string line;  // the line drawn after the failure, up to the time left's end
  };
  const Case cases[] = {
      {{"LANG=es_ES.UTF-8"}, 40, "\r2/3  quedan 0:0"},
      {{"LANG=ja_JP.UTF-8"}, 40, "\r2/3  残り 0:0"},
      // The last column stays free. 13 columns: "2/3  残り 0:0" fills them
      // and leaves no room for the name.
      {{"LANG=ja_JP.UTF-8"}, 14, "\r2/3  残り 0:0\033[K"},
      // 7 columns: "り" would take the eighth and ninth, so the head ends
      // after "残", not inside "り" as a cut by bytes would.
      {{"LANG=ja_JP.UTF-8"}, 8, "\r2/3  残\033[K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const RunResult run = RunWithErrorsOn(dir, {"a.bmp", "wide.bmp", "c.bmp"}, true, c.columns, c.locale);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace pixolo
