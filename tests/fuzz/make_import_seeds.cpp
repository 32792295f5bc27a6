// Writes the import fuzzer's seed inputs into the folder given: a small
// picture of every format and variant the import takes, several damaged
// ones, each behind the settings byte the fuzzer reads first (see
// import_fuzzer.cpp).
#include <QColorSpace>
#include <QImage>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/import/picture_fixtures.h"

using namespace pixolo::test;

namespace {

std::string folder;
int written = 0;

void Seed(const std::string& name, uint8_t settings, const Bytes& picture) {
  if (picture.empty()) {
    std::fprintf(stderr, "make_import_seeds: no %s\n", name.c_str());
    std::exit(1);
  }
  std::ofstream out(folder + "/seed-" + name, std::ios::binary);
  out.put(static_cast<char>(settings));
  out.write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
  ++written;
}

Bytes Cut(Bytes bytes) {
  bytes.resize(bytes.size() / 2);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_import_seeds FOLDER\n");
    return 2;
  }
  folder = argv[1];

  constexpr uint8_t kFit = 1, kFitSingle = 0, kFill = 3;
  const QRgb colours[4] = {qRgba(220, 30, 30, 255), qRgba(30, 200, 60, 255), qRgba(40, 60, 210, 255),
                           qRgba(240, 240, 240, 128)};
  QImage picture = QuadrantPicture(40, 30, colours);
  for (int x = 0; x < 30; ++x) picture.setPixel(x, x, qRgba(x * 8, 255 - x * 8, 128, 255));
  const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);

  Seed("png-rgb", kFit, EncodeWithQt(opaque, "png"));
  Seed("png-alpha", kFill, EncodeWithQt(picture, "png"));
  Seed("png-palette", kFitSingle, EncodeWithQt(opaque.convertToFormat(QImage::Format_Indexed8), "png"));
  Seed("png-grey16", kFit, EncodeWithQt(opaque.convertToFormat(QImage::Format_Grayscale16), "png"));
  Seed("png-rgba64", kFill, EncodeWithQt(picture.convertToFormat(QImage::Format_RGBA64), "png"));
  Seed("png-mono", kFit, EncodeWithQt(opaque.convertToFormat(QImage::Format_Mono), "png"));
  QImage tagged = opaque;
  tagged.setColorSpace(QColorSpace::SRgb);
  Seed("png-display-p3", kFit, EncodeWithQt(tagged.convertedToColorSpace(QColorSpace::DisplayP3), "png"));
  Seed("png-cut", kFit, Cut(EncodeWithQt(opaque, "png")));

  const Bytes jpeg = EncodeWithQt(opaque, "jpeg", 90);
  Seed("jpeg", kFit, jpeg);
  Seed("jpeg-progressive", kFill, EncodeWithQt(opaque, "jpeg", 90, true));
  Seed("jpeg-grey", kFitSingle, EncodeWithQt(opaque.convertToFormat(QImage::Format_Grayscale8), "jpeg"));
  const uint8_t inks[4][4] = {{0, 200, 200, 10}, {200, 0, 200, 20}, {200, 200, 0, 30}, {0, 0, 0, 0}};
  Seed("jpeg-cmyk", kFit, MakeCmykJpeg(40, 30, inks));
  Seed("jpeg-exif-6", kFit, WithExifOrientation(jpeg, 6));
  Seed("jpeg-exif-3", kFill, WithExifOrientation(jpeg, 3));
  Seed("jpeg-adobe-rgb", kFit, EncodeWithQt(tagged.convertedToColorSpace(QColorSpace::AdobeRgb), "jpeg"));
  Seed("jpeg-cut", kFit, Cut(jpeg));
  Seed("jpeg-large-header", kFit, MakeJpegHeaderOnly(20000, 20000, true));
  Seed("jpeg-many-scans", kFit, MakeJpegHeaderOnly(64, 48, true, 40));

  std::vector<QRgb> palette;
  std::vector<uint8_t> indices;
  ToPaletteIndices(opaque, palette, indices);
  Seed("gif", kFit, MakeGif(40, 30, palette, {indices}));
  Seed("gif-two-frames-transparent", kFill,
       MakeGif(40, 30, palette, {indices, std::vector<uint8_t>(indices.size(), 1)}, 2));
  Seed("gif-cut", kFit, Cut(MakeGif(40, 30, palette, {indices})));
  Seed("gif-large-screen", kFit, MakeGifOnScreen(65535, 65535, 8, 8));

  Seed("webp-lossy", kFit, EncodeWithQt(opaque, "webp", 80));
  Seed("webp-lossless-alpha", kFill, EncodeWithQt(picture, "webp", 100));
  Seed("webp-animation", kFit, InWebpCanvas(EncodeWithQt(opaque, "webp", 80), 64, 48));
  Seed("tiff-large-header", kFit, MakeTiffHeaderOnly(60000, 60000));
  Seed("tiff", kFit, EncodeWithQt(opaque, "tiff"));
  Seed("tiff-alpha", kFitSingle, EncodeWithQt(picture, "tiff"));
  Seed("tiff-palette", kFit, EncodeWithQt(opaque.convertToFormat(QImage::Format_Indexed8), "tiff"));

  for (BmpVariant variant : kBmpVariants) {
    std::string name = std::string("bmp-") + BmpVariantName(variant);
    for (char& c : name) c = c == ' ' ? '-' : c;
    Seed(name, written % 2 ? kFit : kFill, MakeBmp(picture, variant));
  }
  Seed("bmp-rle8-cut", kFit, Cut(MakeBmp(picture, BmpVariant::kRle8)));
  Seed("png-grey-1-bit", kFit, MakeOneColourPng(48, 40, {0, 1}));

  std::printf("%d seeds in %s\n", written, folder.c_str());
  return 0;
}
