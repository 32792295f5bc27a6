// pixolo-convert with --resize: without import every 24-bit bitmap gives
// the same files as ever, imported pictures are named from their own names,
// and a picture that cannot be read ends the run with one message and no
// output.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/import/picture_fixtures.h"
#include "tests/support/convert_program.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::NamesIn;
using test::ReadBytes;
using test::RunConvert;
using test::RunProgram;
using test::RunResult;
using test::TempDir;
using test::WriteBytes;

const QRgb kColours[4] = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 60, 210),
                          qRgb(240, 240, 240)};

// A picture with detail in every part, so that each option changes the result.
QImage Detailed(int width, int height) {
  QImage picture = test::QuadrantPicture(width, height, kColours, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; x += 3) picture.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x ^ y) % 256));
  }
  return picture;
}

// `--resize none` is the program without the option: for 24-bit bitmaps of
// every accepted shape, at both interlace settings and with the check
// bitmap, the same bytes.
TEST(ConvertProgramResize, NoneWritesTodaysFilesForEveryBitmap) {
  TempDir dir;
  struct Shape {
    int width, height;
  };
  const Shape shapes[] = {{8, 8}, {36, 13}, {512, 212}, {512, 424}, {100, 300}};
  std::vector<std::string> names;
  for (const Shape& s : shapes) {
    std::ostringstream name;
    name << "p" << s.width << "x" << s.height << ".bmp";
    WriteBytes(dir.File(name.str()), test::MakeBmp(Detailed(s.width, s.height), test::BmpVariant::kBits24));
    names.push_back(name.str());
  }
  fs::create_directory(dir.File("today"));
  fs::create_directory(dir.File("none"));
  for (const char* interlace : {"on", "off"}) {
    SCOPED_TRACE(interlace);
    for (const std::string& name : names) {
      std::vector<std::string> common = {"--interlace", interlace, "--check-bitmap", "yes", "--tiles", "yes", name};
      std::vector<std::string> today = {"-o", "today"};
      today.insert(today.end(), common.begin(), common.end());
      std::vector<std::string> none = {"-o", "none", "--resize", "none"};
      none.insert(none.end(), common.begin(), common.end());
      const RunResult a = RunConvert(dir, today);
      const RunResult b = RunConvert(dir, none);
      EXPECT_EQ(a.status, b.status) << name;
      EXPECT_EQ(a.err, b.err) << name;
    }
    const std::vector<std::string> written = NamesIn(dir.path() / "today");
    EXPECT_EQ(NamesIn(dir.path() / "none"), written);
    EXPECT_FALSE(written.empty());
    for (const std::string& name : written) {
      EXPECT_EQ(ReadBytes(dir.File("none/" + name)), ReadBytes(dir.File("today/" + name))) << name;
    }
  }
}

TEST(ConvertProgramResize, NamesTheOutputsOfAnImportedPicture) {
  TempDir dir;
  WriteBytes(dir.File("photo.jpeg"), test::EncodeWithQt(Detailed(640, 480), "jpeg", 90));
  WriteBytes(dir.File("art.png"), test::EncodeWithQt(Detailed(64, 40), "png"));
  const RunResult run =
      RunConvert(dir, {"--resize", "fit", "--check-bitmap", "yes", "photo.jpeg", "art.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "photo.jpeg -> photo.S60 photo.S61 TEST_photo.bmp\n"
            "art.png -> art.S60 art.S61 TEST_art.bmp\n"
            "終了しました\n");
  EXPECT_EQ(ReadBytes(dir.File("photo.S60")).size(), 30351u);
  // The check bitmap shows the whole screen, which the fitted picture
  // (640 x 480 fits 512 x 384) stands in the middle of.
  const Bytes check = ReadBytes(dir.File("TEST_photo.bmp"));
  ASSERT_GE(check.size(), 54u);
  EXPECT_EQ(test::GetUint32(check, 18), 512u);
  EXPECT_EQ(test::GetUint32(check, 22), 424u);

  const RunResult filled = RunConvert(dir, {"--resize=fill", "--interlace=off", "-o", ".", "photo.jpeg"});
  EXPECT_EQ(filled.status, 0) << filled.err;
  EXPECT_EQ(filled.out, "photo.jpeg -> ./photo.S60\n終了しました\n");
}

// Each failure is one message, on standard error beside the file's name and
// as the outcome, and the file leaves no output.
TEST(ConvertProgramResize, ABadPictureGivesOneMessageAndNoOutput) {
  TempDir dir;
  WriteBytes(dir.File("notes.png"), Bytes{'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'});
  const Bytes png = test::EncodeWithQt(Detailed(64, 40), "png");
  WriteBytes(dir.File("cut.png"), Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2)));
  WriteBytes(dir.File("huge.png"), test::MakeOneColourPng(30000, 30000));
  WriteBytes(dir.File("art.png"), png);
  struct Case {
    std::vector<std::string> args;
    std::string file;
    std::string message;
    std::string hint = {};  // the line after the message, if any
  };
  const Case cases[] = {
      {{"--resize", "fit", "notes.png"}, "notes.png", "画像を読み込めません"},
      {{"--resize", "fill", "cut.png"}, "cut.png", "画像を読み込めません"},
      {{"--resize", "fit", "huge.png"}, "huge.png", "画像が大きすぎます"},
      // Without import a picture that is not a bitmap gets the message it
      // always had, and the hint that the import reads it.
      {{"art.png"}, "art.png", "ＢＭＰファイルを指定して下さい",
       "ほかの形式の画像は --resize fit か fill で読み込めます\n"},
  };
  const std::vector<std::string> before = NamesIn(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args = {"--check-bitmap", "yes"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunConvert(dir, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.file + ": " + c.message + "\n" + c.hint);
    EXPECT_EQ(run.out, c.message + "\n");
    EXPECT_EQ(NamesIn(dir.path()), before);
  }
}


// A batch on two threads imports a picture of every format and ends
// cleanly, whatever the heap's layout, which the lengths of the names
// change: Qt's image readers must not outlive the thread that made them.
// The sanitizer build sees any use of freed memory at exit.
TEST(ConvertProgramResize, ParallelImportOfEveryFormatEndsCleanly) {
  const QImage picture = Detailed(96, 64);
  const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8);
  std::vector<QRgb> palette;
  std::vector<uint8_t> indices;
  test::ToPaletteIndices(indexed, palette, indices);
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"png", test::EncodeWithQt(picture, "png")},
      {"jpg", test::EncodeWithQt(picture, "jpeg", 90)},
      {"jpeg", test::EncodeWithQt(picture, "jpeg", 80, true)},
      {"gif", test::MakeGif(96, 64, palette, {indices})},
      {"webp", test::EncodeWithQt(picture, "webp")},
      {"tif", test::EncodeWithQt(picture, "tiff")},
      {"bmp", test::MakeBmp(indexed, test::BmpVariant::kRle8)},
  };
  for (const std::size_t length : {1, 9, 17, 40, 77, 150, 230}) {
    SCOPED_TRACE(length);
    TempDir dir;
    std::vector<std::string> args = {"--resize", "fit", "-j", "2"};
    for (const auto& [extension, bytes] : files) {
      ASSERT_FALSE(bytes.empty()) << extension;
      const std::string name = std::string(length, 'p') + "_" + extension + "." + extension;
      WriteBytes(dir.File(name), bytes);
      args.push_back(name);
    }
    const RunResult run = RunConvert(dir, args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.OutLines().size(), files.size() + 1);
  }
}


// Without its decoding module the program imports nothing, and says so:
// the import is not installed, with the module's path and the system's
// reason on the next line. A copy of the program in a folder of its own has
// no module beside it, or a file in the module's place that is none.
TEST(ConvertProgramResize, WithoutItsModuleTheImportIsNotInstalled) {
  const std::string message = "画像の読み込み機能がインストールされていません";
  for (const bool moduleInPlace : {false, true}) {
    SCOPED_TRACE(moduleInPlace ? "not a module" : "no module");
    TempDir dir;
    fs::create_directories(dir.path() / "bin");
    const fs::path program = dir.path() / "bin" / "pixolo-convert";
    fs::copy_file(PIXOLO_CONVERT_PATH, program);
    const std::string module = dir.File("lib/pixolo/libpixolo-import.so");
    if (moduleInPlace) {
      fs::create_directories(dir.path() / "lib" / "pixolo");
      WriteBytes(module, Bytes(100, '#'));
    }
    WriteBytes(dir.File("art.png"), test::EncodeWithQt(Detailed(64, 40), "png"));
    const RunResult run = RunProgram(program.string(), dir, {"--resize", "fit", "art.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, message + "\n");
    const std::string first = "art.png: " + message + "\n";
    ASSERT_EQ(run.err.substr(0, first.size()), first);
    const std::string detail = run.err.substr(first.size());
    if (moduleInPlace) {
      EXPECT_EQ(detail, module + ": invalid ELF header\n");
    } else {
      // Where the installed program looks first, in the copy's folder.
      EXPECT_EQ(detail.rfind(dir.File("lib/"), 0), 0u) << detail;
      const std::string reason = "/libpixolo-import.so: cannot open shared object file: No such file or directory\n";
      ASSERT_GE(detail.size(), reason.size());
      EXPECT_EQ(detail.substr(detail.size() - reason.size()), reason);
    }
  }
}

// With Qt's reader of a format missing (a decoy plugin that reads nothing
// takes the WebP reader's place), a picture of that format gets a message
// naming the format, in the user's language, and the other formats still
// import.
TEST(ConvertProgramResize, AMissingReaderIsNamed) {
  TempDir dir;
  WriteBytes(dir.File("art.webp"), test::EncodeWithQt(Detailed(64, 40), "webp"));
  WriteBytes(dir.File("photo.png"), test::EncodeWithQt(Detailed(64, 40), "png"));
  const struct {
    const char* locale;
    std::string message;
  } cases[] = {
      {"LC_ALL=C", "WebP 形式の画像を読むデコーダがインストールされていません"},
      {"LANG=en_US.UTF-8", "No decoder for WebP pictures is installed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const RunResult run =
        RunConvert(dir, {"-k", "--resize", "fit", "art.webp", "photo.png"}, std::chrono::seconds(60),
                   test::Output::kCaught, {c.locale, "QT_PLUGIN_PATH=" PIXOLO_DECOY_PLUGIN_PATH});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "art.webp: " + c.message + "\n");
    ASSERT_EQ(run.OutLines().size(), 2u);
    EXPECT_EQ(run.OutLines()[0], "photo.png -> photo.S60 photo.S61");
  }
}

}  // namespace
}  // namespace pixolo
