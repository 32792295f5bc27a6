// Timings of picture import: a 4000 x 3000 photo as a JPEG fitted to the
// screen, in-process (decoding and scaling alone, and with the conversion),
// and whole runs of pixolo-convert --resize fit on it, start-up and the
// loading of Qt included, beside ImageMagick's
// `convert in.jpg -resize 512x424 out.bmp` where it is installed.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "bench/run_program.h"
#include "engine/image_converter.h"
#include "files/scratch_pool.h"
#include "import/picture_decoder.h"
#include "tests/import/picture_fixtures.h"
#include "tests/support/pictures.h"
#include "tests/support/scratch_files.h"

namespace pixolo {
namespace {

// The photo, as a JPEG (quality 90) and a PNG, in memory and in a scratch folder.
class Photos {
 public:
  Photos() {
    const std::vector<uint8_t> bitmap = test::MakePicture(test::PictureKind::kPhoto, 4000, 3000, 11);
    const QImage photo = QImage::fromData(bitmap.data(), static_cast<int>(bitmap.size()), "BMP");
    jpeg_ = test::EncodeWithQt(photo, "jpeg", 90);
    png_ = test::EncodeWithQt(photo, "png");
    test::WriteBytes(File("photo.jpg"), jpeg_);
  }
  const std::vector<uint8_t>& jpeg() const { return jpeg_; }
  const std::vector<uint8_t>& png() const { return png_; }
  std::string File(const std::string& name) const { return folder_.File(name); }

 private:
  test::TempDir folder_;
  std::vector<uint8_t> jpeg_;
  std::vector<uint8_t> png_;
};

const Photos& Pictures() {
  static Photos photos;
  return photos;
}

void BM_ImportFit(benchmark::State& state, const char* format) {
  const std::vector<uint8_t>& file = std::string(format) == "png" ? Pictures().png() : Pictures().jpeg();
  for (auto _ : state) {
    const ImportedBitmap imported = DecodeAndFitPicture(file.data(), file.size(), ResizeMode::kFit, 1);
    if (!imported.ok()) {
      state.SkipWithError("the photo was not imported");
      break;
    }
    benchmark::DoNotOptimize(imported.file.data());
  }
  state.counters["file_kB"] = static_cast<double>(file.size()) / 1024;
}
BENCHMARK_CAPTURE(BM_ImportFit, jpeg_4000x3000, "jpeg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ImportFit, png_4000x3000, "png")->Unit(benchmark::kMillisecond)->UseRealTime();

// Imported and converted: what a run does besides starting and writing.
void BM_ImportFitAndConvert(benchmark::State& state) {
  const ConversionSettings settings;
  const auto converter = std::make_unique<ImageConverter>();
  const std::vector<uint8_t>& file = Pictures().jpeg();
  for (auto _ : state) {
    const ImportedBitmap imported = DecodeAndFitPicture(file.data(), file.size(), ResizeMode::kFit, 1);
    const SourceFile source{{}, imported.file.data(), static_cast<int32_t>(imported.file.size())};
    if (!converter->Convert(source, settings).ok()) {
      state.SkipWithError("the imported bitmap was refused");
      break;
    }
  }
}
BENCHMARK(BM_ImportFitAndConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

// `pixolo-convert --resize fit` on the JPEG: read, imported through the
// module, converted and its page images written, start-up included.
void BM_ImportFitWholeRun(benchmark::State& state) {
  const std::vector<std::string> args = {PIXOLO_CONVERT_PATH, "--resize", "fit", "--progress", "no",
                                         Pictures().File("photo.jpg")};
  for (auto _ : state) {
    if (!bench::RunQuietly(args)) {
      state.SkipWithError("pixolo-convert --resize fit failed");
      break;
    }
  }
}
BENCHMARK(BM_ImportFitWholeRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// ImageMagick's resize of the same JPEG to a bitmap, for comparison; skipped
// when /usr/bin/convert is not ImageMagick's.
void BM_ImageMagickResize(benchmark::State& state) {
  const bool available = bench::RunQuietly({"/usr/bin/convert", "-version"});
  if (!available) {
    state.SkipWithError("ImageMagick's convert is not installed");
    return;
  }
  const std::vector<std::string> args = {"/usr/bin/convert", Pictures().File("photo.jpg"), "-resize",
                                         "512x424", Pictures().File("magick.bmp")};
  for (auto _ : state) {
    if (!bench::RunQuietly(args)) {
      state.SkipWithError("convert failed");
      break;
    }
  }
}
BENCHMARK(BM_ImageMagickResize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pixolo
