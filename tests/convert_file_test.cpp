// One list entry converted and written by the job: what it writes, what it
// reports, and what it leaves when an output cannot be written.
#include "job/convert_file.h"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "job/messages.h"
#include "outputs/check_bitmap_writer.h"
#include "outputs/page_image_writer.h"
#include "tests/test_support.h"
#include "tests/support/write_output.h"

namespace pixolo::job {
namespace {

namespace fs = std::filesystem;
using test::NamesIn;
using test::ReadBytes;

class ConvertFileTest : public ::testing::Test {
 protected:
  ConvertFileTest() {
    Picture("pic.bmp", 40, 16);
    options.checkBitmap = true;
  }
  void Picture(const std::string& name, int width, int height) {
    test::WriteBytes(dir.File(name), test::MakeBmp(width, height, [](int x, int y) {
                       return test::Rgb{static_cast<uint8_t>(6 * x), static_cast<uint8_t>(15 * y),
                                        static_cast<uint8_t>(x ^ y)};
                     }));
  }
  FileReport Convert(const std::string& entry) {
    files.Assign({entry});
    return converter.ConvertFile(files, 0, conversion, options, [&] {
      ++convertedCalls;
      namesWhenConverted = NamesIn(dir.path());
    });
  }

  test::TempDir dir;
  FileList files;
  ConversionOptions conversion;
  ConversionSettings& settings = conversion.settings;
  FileConverter converter;
  OutputOptions options;
  int convertedCalls = 0;
  std::vector<std::string> namesWhenConverted;
};

TEST_F(ConvertFileTest, WritesWhatTheWritersMakeAndListsIt) {
  const FileReport report = Convert(dir.File("pic.bmp"));
  ASSERT_TRUE(report.ok()) << Message(report);
  EXPECT_EQ(report.written, OutputPaths(dir.File("pic.bmp"), conversion, options));
  EXPECT_EQ(report.written, (std::vector<std::string>{dir.File("pic.S60"), dir.File("pic.S61"),
                                                      dir.File("TEST_pic.bmp")}));
  EXPECT_EQ(converter.pool().count(), 0);
  // The hook ran once, after the conversion and before any output was staged.
  EXPECT_EQ(convertedCalls, 1);
  EXPECT_EQ(namesWhenConverted, std::vector<std::string>{"pic.bmp"});

  // The same conversion written by the writers themselves.
  const std::string base = dir.File("by-hand");
  ASSERT_TRUE(test::WriteOutput(kPageImageWriter, converter.results(), base).ok());
  ASSERT_TRUE(test::WriteOutput(kCheckBitmapWriter, converter.results(), base).ok());
  EXPECT_EQ(ReadBytes(dir.File("pic.S60")), ReadBytes(base + ".S60"));
  EXPECT_EQ(ReadBytes(dir.File("pic.S61")), ReadBytes(base + ".S61"));
  EXPECT_EQ(ReadBytes(dir.File("TEST_pic.bmp")), ReadBytes(dir.File("TEST_by-hand.bmp")));
}

TEST_F(ConvertFileTest, RefusedSourceWritesNothing) {
  Picture("wide.bmp", 600, 8);
  const FileReport report = Convert(dir.File("wide.bmp"));
  EXPECT_EQ(report.conversion, LoadError::kWidthOver512);
  EXPECT_TRUE(report.output.ok());
  EXPECT_TRUE(report.written.empty());
  EXPECT_EQ(convertedCalls, 0);
  EXPECT_EQ(converter.pool().count(), 0);
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"pic.bmp", "wide.bmp"}));
}

// A picture imported once and held converts, whatever the settings, as the
// file converted through the same import each time does.
TEST_F(ConvertFileTest, HeldPictureConvertsAsTheFileDoes) {
  int imports = 0;
  // An import that hands over the bitmap file as it is, as asked.
  const PictureImporter importer = [&](const std::string& path, ResizeMode mode, bool interlace,
                                       ImportBudget&) {
    ++imports;
    EXPECT_EQ(mode, ResizeMode::kFill);
    EXPECT_TRUE(interlace);
    ImportedBitmap picture;
    picture.file = ReadBytes(path);
    return picture;
  };
  conversion.resize = ResizeMode::kFill;
  files.Assign({dir.File("pic.bmp")});
  FileConverter eachTime(nullptr, importer);
  const FittedPicture held = ImportFitted(dir.File("pic.bmp"), conversion, converter.budget(), importer);
  for (const int32_t colours : {2, 4, 16}) {
    for (const PaletteMode mode : {PaletteMode::kA, PaletteMode::kD}) {
      settings.colourCount = colours;
      settings.paletteMode = mode;
      settings.tiles = colours == 4;
      const FileReport fromHeld = converter.ConvertFitted(held, settings);
      const FileReport fromFile = eachTime.Convert(files, 0, conversion);
      ASSERT_TRUE(fromHeld.ok() && fromFile.ok()) << Message(fromHeld) << Message(fromFile);
      EXPECT_EQ(converter.results().settings(), settings);
      EXPECT_EQ(converter.results().previewBitmap(), eachTime.results().previewBitmap());
      EXPECT_EQ(std::memcmp(converter.results().indexPlane(), eachTime.results().indexPlane(),
                            sizeof(IndexPlane)),
                0);
    }
  }
  EXPECT_EQ(imports, 1 + 6);
  EXPECT_EQ(converter.pool().count(), 0);

  // A failed import held is reported each time, with its detail, and
  // leaves the planes cleared.
  FittedPicture failed;
  failed.imported.error = ImportError::kNoDecoder;
  failed.imported.detail = "WebP";
  const FileReport report = converter.ConvertFitted(failed, settings);
  EXPECT_EQ(report.import, ImportError::kNoDecoder);
  EXPECT_EQ(Message(report), Message(ImportError::kNoDecoder, "WebP"));
  EXPECT_EQ(converter.results().width(), 0);
  EXPECT_EQ(converter.results().previewBitmap(), BitmapBuffer{});
}

// A fitted picture's key changes with the file and with what shapes the
// import, and with nothing else.
TEST_F(ConvertFileTest, FittedPictureKeyFollowsTheFileAndTheImport) {
  const std::string path = dir.File("pic.bmp");
  conversion.resize = ResizeMode::kFit;
  const FittedPictureKey key = KeyOf(path, conversion);
  EXPECT_EQ(key.stamp.size, static_cast<int64_t>(fs::file_size(path)));
  settings.colourCount = 16;
  settings.tiles = true;
  settings.paletteMode = PaletteMode::kC;
  EXPECT_EQ(KeyOf(path, conversion), key);

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"interlace", [&] { settings.interlace = false; }},
      {"resize", [&] { conversion.resize = ResizeMode::kFill; }},
      {"another file", [&] { Picture("other.bmp", 40, 16); }},
      {"the file rewritten", [&] { Picture("pic.bmp", 44, 16); }},
      {"the file gone", [&] { fs::remove(path); }},
  };
  for (const Case& c : cases) {
    Picture("pic.bmp", 40, 16);
    const ConversionOptions before = conversion;
    const FittedPictureKey unchanged = KeyOf(path, conversion);
    c.change();
    const std::string named = c.what == std::string("another file") ? dir.File("other.bmp") : path;
    EXPECT_NE(KeyOf(named, conversion), unchanged) << c.what;
    conversion = before;
  }
  EXPECT_EQ(StampOf(dir.File("missing.bmp")).size, -1);
}

// A file refused for its name gets the hint that fitting reads other
// formats, in the terminal's words and the dialog's; no other failure does.
TEST_F(ConvertFileTest, OnlyAFileRefusedForItsNameGetsTheResizeHint) {
  test::WriteBytes(dir.File("notes.txt"), {'h', 'i'});
  const FileReport notBmp = Convert(dir.File("notes.txt"));
  EXPECT_EQ(notBmp.conversion, LoadError::kNotBmp);
  EXPECT_NE(ResizeHint(notBmp).find("--resize fit"), std::string::npos);
  const std::string inDialog = ResizeHint(notBmp, "Resize", "Fit", "Fill");
  for (const char* word : {"Resize", "Fit", "Fill"}) {
    EXPECT_NE(inDialog.find(word), std::string::npos) << inDialog;
  }

  Picture("wide.bmp", 600, 8);
  FileReport unreadable;
  unreadable.import = ImportError::kUnreadable;
  for (const FileReport& other : {Convert(dir.File("wide.bmp")), Convert(dir.File("missing.bmp")),
                                  unreadable}) {
    EXPECT_EQ(ResizeHint(other), "");
    EXPECT_EQ(ResizeHint(other, "Resize", "Fit", "Fill"), "");
  }
}

// An earlier complete set of outputs, each file with bytes of its own, that
// a failed file must leave exactly as it was.
class EarlierOutputsTest : public ConvertFileTest {
 protected:
  static constexpr const char* kOutputs[] = {"TEST_pic.bmp", "pic.S60", "pic.S61", "pic.S70",
                                             "pic.S71"};

  EarlierOutputsTest() { settings.colourCount = 16; }

  void WriteEarlierSet(const std::string& except = "") {
    for (const char* name : kOutputs) {
      if (name != except) test::WriteBytes(dir.File(name), Earlier(name));
    }
  }
  static std::vector<uint8_t> Earlier(const std::string& name) {
    return std::vector<uint8_t>(name.begin(), name.end());
  }
  void ExpectEarlierSet(const std::string& except = "") {
    for (const char* name : kOutputs) {
      if (name != except) {
        EXPECT_EQ(ReadBytes(dir.File(name)), Earlier(name)) << name;
      }
    }
    std::vector<std::string> names = {"TEST_pic.bmp", "pic.S60", "pic.S61", "pic.S70", "pic.S71",
                                      "pic.bmp"};
    EXPECT_EQ(NamesIn(dir.path()), names);  // nothing new, no temporary
  }
};

// An output that cannot be staged ends the file with its path and reason,
// and no output of the file changes: the ones staged before it are dropped
// and the ones after it are never made.
TEST_F(EarlierOutputsTest, OutputInTheWayLeavesEveryOutputAsItWas) {
  for (const char* inTheWay : {"pic.S60", "pic.S61", "pic.S71", "TEST_pic.bmp"}) {
    SCOPED_TRACE(inTheWay);
    for (const char* name : kOutputs) fs::remove_all(dir.File(name));
    WriteEarlierSet(inTheWay);
    fs::create_directory(dir.File(inTheWay));

    const FileReport report = Convert(dir.File("pic.bmp"));
    EXPECT_TRUE(report.conversion.ok());
    EXPECT_EQ(report.output.error, FileError::kCannotCreate);
    EXPECT_EQ(report.output.path, dir.File(inTheWay));
    EXPECT_EQ(report.output.systemError, EISDIR);
    EXPECT_EQ(report.written, std::vector<std::string>{});
    ExpectEarlierSet(inTheWay);
    EXPECT_TRUE(fs::is_directory(dir.File(inTheWay)));
  }
}

// The disk fills up while the outputs are staged (a child process may not
// make files longer than the limit): nothing fits, or the GRAPHIC 5 pages
// fit and the first GRAPHIC 6 page does not.
TEST_F(EarlierOutputsTest, FullDiskLeavesEveryOutputAsItWas) {
  for (const rlim_t limit : {rlim_t{0}, rlim_t{40000}}) {
    SCOPED_TRACE(limit);
    WriteEarlierSet();
    const test::ChildOutcome outcome = test::RunInChild([&](std::string& reply) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit fileSize{limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return 3;
      const FileReport report = Convert(dir.File("pic.bmp"));
      reply = report.output.path + " " + std::to_string(report.output.systemError) + " " +
              std::to_string(report.written.size());
      return 0;
    });
    ASSERT_TRUE(outcome.exitedNormally);
    ASSERT_EQ(outcome.exitCode, 0);
    const char* failed = limit == 0 ? "pic.S60" : "pic.S70";
    EXPECT_EQ(outcome.text, dir.File(failed) + " " + std::to_string(EFBIG) + " 0");
    ExpectEarlierSet();
  }
}

// The same conversion without a fault replaces the whole set.
TEST_F(EarlierOutputsTest, SuccessReplacesTheWholeSet) {
  WriteEarlierSet();
  const FileReport report = Convert(dir.File("pic.bmp"));
  ASSERT_TRUE(report.ok()) << Message(report);
  EXPECT_EQ(report.written.size(), 5u);
  for (const char* name : kOutputs) EXPECT_NE(ReadBytes(dir.File(name)), Earlier(name)) << name;
}

}  // namespace
}  // namespace pixolo::job
