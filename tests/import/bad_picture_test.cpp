// Files that are no picture, or not a whole one, or too large to decode: one
// message each, and no bitmap. A decompression bomb is refused quickly and
// without taking much memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "import/picture_decoder.h"
#include "tests/import/picture_fixtures.h"

namespace pixolo::test {
namespace {

Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

Bytes Cut(Bytes bytes, double share) {
  bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * share));
  return bytes;
}

QImage Photo() {
  const QRgb colours[4] = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 60, 210), qRgb(240, 240, 240)};
  QImage picture = QuadrantPicture(160, 120, colours, QImage::Format_RGB32);
  for (int y = 0; y < 120; ++y) picture.setPixel(y, y, qRgb(y, 255 - y, 7 * y % 256));
  return picture;
}

struct BadCase {
  std::string name;
  std::function<Bytes()> make;
  ImportError error;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

std::vector<BadCase> BadCases() {
  const ImportError unreadable = ImportError::kUnreadable;
  const ImportError tooLarge = ImportError::kTooLarge;
  return {
      {"empty", [] { return Bytes{}; }, unreadable},
      {"text named png", [] { return Text("This is not a picture.\n"); }, unreadable},
      {"svg", [] { return Text("<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\"/>"); }, unreadable},
      {"pdf", [] { return Text("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n"); }, unreadable},
      {"postscript", [] { return Text("%!PS-Adobe-3.0\nshowpage\n"); }, unreadable},
      {"xpm", [] { return Text("/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #FF0000\", \"a\"};\n"); }, unreadable},
      {"portable pixmap", [] { return Text("P3\n1 1\n255\n255 0 0\n"); }, unreadable},
      {"icon", [] { return EncodeWithQt(Photo().scaled(32, 32), "ico"); }, unreadable},
      {"png signature only", [] { return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; }, unreadable},
      {"png cut in half", [] { return Cut(EncodeWithQt(Photo(), "png"), 0.5); }, unreadable},
      {"jpeg cut in half", [] { return Cut(EncodeWithQt(Photo(), "jpeg"), 0.5); }, unreadable},
      {"jpeg without its end marker", [] { return Cut(EncodeWithQt(Photo(), "jpeg"), 0.999); }, unreadable},
      {"gif cut in half", [] {
         std::vector<QRgb> palette;
         std::vector<uint8_t> indices;
         ToPaletteIndices(Photo(), palette, indices);
         return Cut(MakeGif(160, 120, palette, {indices}), 0.5);
       }, unreadable},
      {"webp cut in half", [] { return Cut(EncodeWithQt(Photo(), "webp"), 0.5); }, unreadable},
      {"tiff cut in half", [] { return Cut(EncodeWithQt(Photo(), "tiff"), 0.5); }, unreadable},
      {"bmp cut in half", [] { return Cut(MakeBmp(Photo(), BmpVariant::kBits24), 0.5); }, unreadable},
      {"rle bmp cut in half", [] { return Cut(MakeBmp(Photo(), BmpVariant::kRle8), 0.5); }, unreadable},
      {"png with its data scrambled", [] {
         Bytes png = EncodeWithQt(Photo(), "png");
         for (std::size_t i = 60; i < png.size() - 20; i += 7) png[i] ^= 0x5A;
         return png;
       }, unreadable},
      {"png 30000 x 30000", [] { return MakeOneColourPng(30000, 30000); }, tooLarge},
      // Qt's reader decodes an interlaced PNG whole: more than the memory
      // an import may take. (One that is not interlaced is decoded a row at
      // a time.)
      {"interlaced png 16000 x 16000", [] { return MakeOneColourPng(16000, 16000, {0, 8, true}); }, tooLarge},
      {"jpeg 60000 x 60000", [] { return MakeJpegHeaderOnly(60000, 60000, false); }, tooLarge},
      {"progressive jpeg 12000 x 12000", [] { return MakeJpegHeaderOnly(12000, 12000, true); }, tooLarge},
  };
}

class BadPictureTest : public testing::TestWithParam<BadCase> {};

TEST_P(BadPictureTest, RefusedWithOneMessage) {
  const Bytes file = GetParam().make();
  if (GetParam().name != "empty") {
    ASSERT_FALSE(file.empty()) << "the fixture could not be made";
  }
  const ImportedBitmap imported = DecodeAndFitPicture(file.data(), file.size(), ResizeMode::kFit, 1);
  EXPECT_EQ(imported.error, GetParam().error);
  EXPECT_TRUE(imported.file.empty());
}

INSTANTIATE_TEST_SUITE_P(Refused, BadPictureTest, testing::ValuesIn(BadCases()),
                         [](const testing::TestParamInfo<BadCase>& info) {
                           std::string name;
                           for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// The 30,000 x 30,000 one-colour PNG (0.9 MB) is dealt with in a child
// process, whose own time and peak memory are measured: within 20 s and
// 300 MB, whatever the outcome.
TEST(DecompressionBombTest, RefusedQuicklyWithinLittleMemory) {
  const Bytes bomb = MakeOneColourPng(30000, 30000);
  ASSERT_LT(bomb.size(), 1u << 20);
  struct Outcome {
    int64_t milliseconds;
    int64_t peakKilobytes;
    bool refused;
  } outcome{};
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto start = std::chrono::steady_clock::now();
    const ImportedBitmap imported = DecodeAndFitPicture(bomb.data(), bomb.size(), ResizeMode::kFit, 1);
    Outcome measured{};
    measured.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    measured.peakKilobytes = usage.ru_maxrss;
    measured.refused = imported.error == ImportError::kTooLarge;
    const bool written = ::write(pipeEnds[1], &measured, sizeof measured) == sizeof measured;
    ::_exit(written ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  ASSERT_EQ(::read(pipeEnds[0], &outcome, sizeof outcome), static_cast<ssize_t>(sizeof outcome));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(outcome.refused);
  EXPECT_LT(outcome.milliseconds, 20000);
  EXPECT_LT(outcome.peakKilobytes, 300 * 1024);
}

}  // namespace
}  // namespace pixolo::test
