// Timings of picture import: a 4000 x 3000 photo as a JPEG fitted to the
// screen, in-process (decoding and scaling alone, and with the conversion),
// and whole runs of pixolo-convert --resize fit on it, start-up and the
// loading of Qt included, beside ImageMagick's
// `convert in.jpg -resize 512x424 out.bmp` where it is installed.
//
// And whole runs side by side with libvips's `vipsthumbnail -s 512x424` on
// the same photo-like pictures of 12 and 50 million pixels as JPEG, PNG,
// WebP and TIFF: each run's processor time (cpu_ms) and peak resident size
// (peak_MB), as the system counts them for the process. The 50-million-pixel
// pictures take a minute to make: they are measured only when
// PIXOLO_BENCH_50MP is set in the environment. PIXOLO_BENCH_CONVERT may name
// another build's pixolo-convert, measured beside them as "other".
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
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

// A photo-like picture of `width` x `height`: the test photo's smooth
// shading with a fine grain over it, as a camera's sensor gives, so that the
// files compress as photos do.
QImage GrainyPhoto(int width, int height) {
  // Qt's readers refuse pictures over their default limit (128 MB); the
  // import's own limit is set for the process here.
  PrepareImageReaders();
  const std::vector<uint8_t> bitmap = test::MakePicture(test::PictureKind::kPhoto, width, height, 23);
  QImage photo = QImage::fromData(bitmap.data(), static_cast<int>(bitmap.size()), "BMP")
                     .convertToFormat(QImage::Format_RGB888);
  std::minstd_rand random(5);
  for (int y = 0; y < photo.height(); ++y) {
    uchar* line = photo.scanLine(y);
    for (int i = 0; i < photo.width() * 3; ++i) {
      const int grain = static_cast<int>(random() % 13) - 6;
      line[i] = static_cast<uchar>(std::clamp(line[i] + grain, 0, 255));
    }
  }
  return photo;
}

struct PhotoSize {
  int megapixels;
  int width;
  int height;
};
constexpr PhotoSize kPhotoSizes[] = {{12, 4000, 3000}, {50, 8160, 6120}};

// The photo-like pictures written as files of each format, made when first
// asked for: JPEG of quality 90, PNG as Qt writes it, WebP of quality 80
// and TIFF compressed with LZW.
class PhotoFiles {
 public:
  std::string File(const PhotoSize& size, const std::string& format) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::string name = "photo" + std::to_string(size.megapixels) + "." + format;
    if (made_.count(name) == 0) {
      if (pictures_.count(size.megapixels) == 0) pictures_[size.megapixels] = GrainyPhoto(size.width, size.height);
      const QImage& photo = pictures_[size.megapixels];
      QImageWriter writer(QString::fromStdString(folder_.File(name)), format == "jpg" ? "jpeg" : format.c_str());
      if (format == "jpg") writer.setQuality(90);
      if (format == "webp") writer.setQuality(80);
      if (format == "tiff") writer.setCompression(1);
      made_[name] = writer.write(photo);
    }
    return made_[name] ? folder_.File(name) : std::string();
  }

 private:
  std::mutex mutex_;
  test::TempDir folder_;
  std::map<int, QImage> pictures_;
  std::map<std::string, bool> made_;
};

PhotoFiles& Photographs() {
  static PhotoFiles files;
  return files;
}

// Runs the program args[0] through pixolo_measure_run: its processor time
// and peak resident size. False when it fails.
bool MeasureRun(const std::vector<std::string>& args, double& cpuSeconds, long& peakKilobytes) {
  static test::TempDir results;
  const std::string result = results.File("run.txt");
  std::vector<std::string> measured = {PIXOLO_MEASURE_RUN_PATH, result};
  measured.insert(measured.end(), args.begin(), args.end());
  if (!bench::RunQuietly(measured)) return false;
  FILE* file = std::fopen(result.c_str(), "r");
  if (file == nullptr) return false;
  const bool read = std::fscanf(file, "%lf %ld", &cpuSeconds, &peakKilobytes) == 2;
  std::fclose(file);
  return read;
}

// One whole run a time of `pixolo-convert --resize fit` or of
// `vipsthumbnail -s 512x424` on the photo of `size` in `format`.
// The programs run side by side.
enum class Runner { kPixolo, kVips, kOtherPixolo };

void BM_WholeRunBesideVips(benchmark::State& state, PhotoSize size, std::string format, Runner runner) {
  const std::string file = Photographs().File(size, format);
  if (file.empty()) {
    state.SkipWithError("the photo could not be written");
    return;
  }
  const bool vips = runner == Runner::kVips;
  const std::string convert =
      runner == Runner::kOtherPixolo ? std::getenv("PIXOLO_BENCH_CONVERT") : PIXOLO_CONVERT_PATH;
  const std::vector<std::string> args =
      vips ? std::vector<std::string>{"/usr/bin/vipsthumbnail", "-s", "512x424", file}
           : std::vector<std::string>{convert, "--resize", "fit", "--progress", "no", file};
  double totalSeconds = 0, peakMegabytes = 0;
  for (auto _ : state) {
    double cpuSeconds = 0;
    long peakKilobytes = 0;
    if (!MeasureRun(args, cpuSeconds, peakKilobytes)) {
      state.SkipWithError(vips ? "vipsthumbnail failed (is libvips-tools installed?)"
                               : "pixolo-convert --resize fit failed");
      return;
    }
    totalSeconds += cpuSeconds;
    peakMegabytes = std::max(peakMegabytes, static_cast<double>(peakKilobytes) / 1024);
  }
  state.counters["cpu_ms"] = benchmark::Counter(totalSeconds * 1000, benchmark::Counter::kAvgIterations);
  state.counters["peak_MB"] = peakMegabytes;
}

// The 12-million-pixel pictures always; the 50-million-pixel ones when asked.
const bool kWholeRunsRegistered = [] {
  const bool large = std::getenv("PIXOLO_BENCH_50MP") != nullptr;
  for (const PhotoSize& size : kPhotoSizes) {
    if (size.megapixels > 12 && !large) continue;
    for (const char* format : {"jpg", "png", "webp", "tiff"}) {
      for (const Runner runner : {Runner::kPixolo, Runner::kVips, Runner::kOtherPixolo}) {
        if (runner == Runner::kOtherPixolo && std::getenv("PIXOLO_BENCH_CONVERT") == nullptr) continue;
        const std::string name = "BM_WholeRunBesideVips/" + std::string(format) + "_" +
                                 std::to_string(size.megapixels) + "MP/" +
                                 (runner == Runner::kVips ? "vips" : runner == Runner::kPixolo ? "pixolo" : "other");
        benchmark::RegisterBenchmark(name.c_str(), BM_WholeRunBesideVips, size, std::string(format), runner)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
  }
  return true;
}();

}  // namespace
}  // namespace pixolo
