// End-to-end runs of pixolo-convert on several files: a file that fails
// and where the run ends, -k, and runs on several threads.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"

namespace pixolo {
namespace {

using test::CliTest;
using test::NamesIn;
using test::PictureName;
using test::ReadBytes;
using test::RunConvert;
using test::RunResult;
using test::VariedPictures;

namespace fs = std::filesystem;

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
  EXPECT_EQ(text.err,
            "notes.txt: ＢＭＰファイルを指定して下さい\n"
            "ほかの形式の画像は --resize fit か fill で読み込めます\n");
  EXPECT_FALSE(fs::exists(dir.path() / "a.S60"));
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

}  // namespace
}  // namespace pixolo
