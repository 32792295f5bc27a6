#include "tests/import/hostile_pictures.h"

#include <fcntl.h>
#include <unistd.h>

#include <QImage>
#include <cstdint>
#include <stdexcept>

#include "tests/import/picture_fixtures.h"
#include "tests/support/scratch_files.h"

namespace pixolo::test {

namespace {

const char kTooLarge[] = "画像が大きすぎます";
const char kUnreadable[] = "画像を読み込めません";

std::function<void(const std::string&)> Writing(std::function<Bytes()> make) {
  return [make](const std::string& path) { WriteBytes(path, make()); };
}

// A PNG of about `dataBytes` declaring 30,000 x 30,000 RGB pixels: its
// header, and then one data chunk that runs to the end of the file, held as
// a hole.
void WriteSparsePng(const std::string& path, uint32_t dataBytes) {
  Bytes head = MakeOneColourPng(30000, 30000, {2, 8});
  head.resize(33);  // the signature and the header chunk
  for (const uint32_t value : {dataBytes, uint32_t{0x49444154}}) {  // length, "IDAT"
    for (int shift = 24; shift >= 0; shift -= 8) head.push_back(static_cast<uint8_t>(value >> shift));
  }
  WriteBytes(path, head);
  if (::truncate(path.c_str(), static_cast<off_t>(head.size()) + dataBytes + 4) != 0) {
    throw std::runtime_error("cannot make the sparse file " + path);
  }
}

Bytes SmallWebp() {
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(qRgb(30, 120, 200));
  return EncodeWithQt(picture, "webp");
}

}  // namespace

HostilePicture PngBomb() {
  return {"bomb.png", Writing([] { return MakeOneColourPng(7000, 7000, {6, 8}); }), kConvertedOutcome};
}

std::vector<HostilePicture> HostilePictures() {
  return {
      {"empty.jpg", Writing([] { return Bytes{}; }), kUnreadable},
      {"scans.jpg", Writing([] { return MakeJpegHeaderOnly(7000, 7000, true, 3000); }), kTooLarge},
      {"header.jpg", Writing([] { return MakeJpegHeaderOnly(60000, 60000, false); }), kTooLarge},
      // Larger than the import's memory: refused unread.
      {"sparse.png", [](const std::string& path) { WriteSparsePng(path, 1'500'000'000); }, kTooLarge},
      // Within it: refused from the header, the rest unread.
      {"declared.png", [](const std::string& path) { WriteSparsePng(path, 150'000'000); }, kTooLarge},
      {"deflated.png", Writing([] { return MakeOneColourPng(30000, 30000); }), kTooLarge},
      PngBomb(),
      {"grey.png", Writing([] { return MakeOneColourPng(7300, 7300, {0, 8}); }), kConvertedOutcome},
      {"mono.png", Writing([] { return MakeOneColourPng(7300, 7300, {0, 1}); }), kConvertedOutcome},
      {"rle8.bmp", Writing([] { return MakeOneColourRle8Bmp(14000, 14000); }), kConvertedOutcome},
      {"screen.gif", Writing([] { return MakeGifOnScreen(65535, 65535, 8, 8); }), kTooLarge},
      // A still picture is decoded scaled down, within little memory: its
      // frame, declared 16383 x 16383 over the data of a small one, is
      // found damaged at once.
      {"frame.webp", Writing([] { return WithWebpFrameSize(SmallWebp(), 16383, 16383); }), kUnreadable},
      {"canvas.webp", Writing([] { return InWebpCanvas(SmallWebp(), 65535, 65535); }), kTooLarge},
      {"header.tif", Writing([] { return MakeTiffHeaderOnly(60000, 60000); }), kTooLarge},
  };
}

}  // namespace pixolo::test
