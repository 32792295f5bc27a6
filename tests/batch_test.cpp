// A batch stopped between files by its caller: what it put in place, what it
// reported and what it left, on one thread and on several.
#include "job/batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace pixolo::job {
namespace {

namespace fs = std::filesystem;
using test::NamesIn;

// "p" + n + extension, put together a piece at a time.
std::string Name(int32_t n, const char* extension) {
  std::string name = "p";
  name += std::to_string(n);
  name += extension;
  return name;
}

TEST(BatchTest, StoppedBetweenFilesPutsNothingMoreInPlace) {
  test::TempDir dir;
  constexpr int kCount = 6;
  std::vector<std::string> paths;
  for (int n = 0; n < kCount; ++n) {
    paths.push_back(dir.File(Name(n, ".bmp")));
    test::WriteBytes(paths.back(), test::MakeBmp(16 + 4 * n, 8, [n](int x, int y) {
                       return test::Rgb{static_cast<uint8_t>(9 * x), static_cast<uint8_t>(20 * y + n),
                                        static_cast<uint8_t>(x ^ y)};
                     }));
  }
  FileList files;
  files.Assign(paths);

  struct Case {
    int32_t jobs;
    int32_t stopBefore;  // the file before which the caller says stop
  };
  for (const Case c : {Case{1, 0}, Case{1, 3}, Case{2, 0}, Case{2, 3}, Case{3, 5}}) {
    SCOPED_TRACE(testing::Message() << "jobs " << c.jobs << ", stop before file " << c.stopBefore);
    const fs::path out = dir.path() / Name(10 * c.jobs + c.stopBefore, "-out");
    fs::create_directory(out);
    BatchOptions options;
    options.jobs = c.jobs;
    options.output.outputDir = out.string();
    std::vector<int32_t> reported;
    int32_t asked = 0;
    const BatchResult outcome = RunBatch(
        files, options, [&](int32_t index, const FileReport&) { reported.push_back(index); },
        [&] { return asked++ < c.stopBefore; });

    EXPECT_TRUE(outcome.stopped);
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(asked, c.stopBefore + 1);
    std::vector<int32_t> expected;
    std::vector<std::string> written;
    for (int32_t i = 0; i < c.stopBefore; ++i) {
      expected.push_back(i);
      written.push_back(Name(i, ".S60"));
      written.push_back(Name(i, ".S61"));
    }
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(NamesIn(out), written);
  }
}

TEST(BatchTest, AskedBeforeEveryFileOfABatchThatGoesOn) {
  test::TempDir dir;
  std::vector<std::string> paths;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
    paths.push_back(dir.File(name));
    test::WriteBytes(paths.back(), test::MakeBmp(16, 8, [](int x, int y) {
                       return test::Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 9};
                     }));
  }
  FileList files;
  files.Assign(paths);
  for (const int32_t jobs : {1, 2}) {
    BatchOptions options;
    options.jobs = jobs;
    int32_t asked = 0;
    const BatchResult outcome =
        RunBatch(files, options, [](int32_t, const FileReport&) {}, [&] { return ++asked > 0; });
    EXPECT_TRUE(outcome.ok());
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(asked, 3) << jobs;
  }
}

}  // namespace
}  // namespace pixolo::job
