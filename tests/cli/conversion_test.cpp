// End-to-end runs of pixolo-convert: the pages, check bitmaps and lines it
// writes for a picture, worked out by hand, and the GRAPHIC 6 pages above
// four colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"

namespace pixolo {
namespace {

using test::CheckBitmapDots;
using test::CliTest;
using test::GetUint32;
using test::MakeBmp;
using test::NamesIn;
using test::ReadBytes;
using test::Rgb;
using test::RunConvert;
using test::RunResult;
using test::ShownByGraphic6Pages;
using test::WriteBytes;

namespace fs = std::filesystem;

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

}  // namespace
}  // namespace pixolo
