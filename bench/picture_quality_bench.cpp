// How good the pictures are: real photos from Debian packages (scikit-image's
// sample data, GNOME's backgrounds; scripts/install-deps.sh installs them),
// each fitted to the screen by Pixolo's own import, converted with every
// method at 4, 8 and 16 colours, and compared with the photo as the MSX
// shows it (bench/picture_quality.h), beside two baselines of this file's
// own: k-means in Oklab with each dot's nearest entry, and with
// Floyd-Steinberg error diffusion.
//
// Counters: the median over the photos of the mean CIEDE2000 ("dE00") and
// of the SSIM of L* ("ssim"), the largest colour bias ("bias") and the
// largest 32 x 32 block mean ("block") over the photos.
//
// The benchmarks take the first photo found, so that running every
// benchmark once stays brief; with PIXOLO_QUALITY_PHOTOS=all in the
// environment they take every photo found and print one line per photo on
// standard error. Photos that are not installed are left out; with none,
// the benchmarks skip. Method E's benchmarks fail when a photo's colour bias
// is above 2 or a block's mean above 30.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/picture_quality.h"
#include "engine/image_converter.h"
#include "import/picture_decoder.h"

namespace pixolo {
namespace {

using bench::PictureQuality;
using bench::RgbPicture;

constexpr const char* kPhotoPaths[] = {
    "/usr/lib/python3/dist-packages/skimage/data/astronaut.png",  // portrait
    "/usr/lib/python3/dist-packages/skimage/data/chelsea.png",    // cat
    "/usr/lib/python3/dist-packages/skimage/data/coffee.png",
    "/usr/lib/python3/dist-packages/skimage/data/rocket.jpg",
    "/usr/lib/python3/dist-packages/skimage/data/motorcycle_left.png",
    "/usr/lib/python3/dist-packages/skimage/data/hubble_deep_field.jpg",  // dark
    "/usr/lib/python3/dist-packages/skimage/data/retina.jpg",             // dark
    "/usr/lib/python3/dist-packages/skimage/data/ihc.png",                // pastel
    "/usr/share/backgrounds/gnome/wood-l.webp",
    "/usr/share/backgrounds/gnome/wood-d.webp",
    "/usr/share/backgrounds/gnome/adwaita-l.webp",
    "/usr/share/backgrounds/gnome/licorice-l.webp",
};

struct Photo {
  std::string name;
  std::vector<uint8_t> bitmap;  // fitted, interlaced: a bitmap file
  RgbPicture picture;
};

std::vector<Photo> LoadPhotos() {
  const char* which = std::getenv("PIXOLO_QUALITY_PHOTOS");
  const bool all = which != nullptr && std::strcmp(which, "all") == 0;
  std::vector<Photo> photos;
  for (const char* path : kPhotoPaths) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ImportedBitmap fitted = DecodeAndFitPicture(bytes.data(), bytes.size(), ResizeMode::kFit, true);
    if (!fitted.ok()) continue;
    Photo photo;
    const std::string full = path;
    photo.name = full.substr(full.rfind('/') + 1);
    photo.picture = bench::PictureOfBitmapFile(fitted.file);
    photo.bitmap = std::move(fitted.file);
    photos.push_back(std::move(photo));
    if (!all) break;
  }
  return photos;
}

const std::vector<Photo>& Photos() {
  static const std::vector<Photo> photos = LoadPhotos();
  return photos;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Measures `shown` for every photo and sets the counters; false when a
// photo misses method E's limits.
template <typename Shown>
bool Report(benchmark::State& state, const std::string& label, Shown shown) {
  std::vector<double> deltaE, ssim;
  double bias = 0, block = 0;
  bool withinLimits = true;
  for (const Photo& photo : Photos()) {
    const PictureQuality q = bench::MeasureQuality(photo.picture, shown(photo));
    deltaE.push_back(q.meanDeltaE);
    ssim.push_back(q.ssim);
    bias = std::max(bias, q.colourBias);
    block = std::max(block, q.worstBlock);
    if (q.colourBias > 2 || q.worstBlock > 30) withinLimits = false;
    if (Photos().size() > 1) {
      std::fprintf(stderr, "%-28s %-22s dE00 %6.2f  ssim %.3f  bias %5.2f  block %6.2f\n", label.c_str(),
                   photo.name.c_str(), q.meanDeltaE, q.ssim, q.colourBias, q.worstBlock);
    }
  }
  state.counters["dE00"] = Median(deltaE);
  state.counters["ssim"] = Median(ssim);
  state.counters["bias"] = bias;
  state.counters["block"] = block;
  state.counters["photos"] = static_cast<double>(Photos().size());
  return withinLimits;
}

// Without photos there is nothing to measure: the run passes, saying why.
void SkipForNoPhoto(benchmark::State& state) {
  for (auto _ : state) {
  }
  state.SetLabel("skipped: no photo installed (scripts/install-deps.sh)");
}

struct Setting {
  PaletteMode method;
  int32_t colours;
  bool intermediate;
};

void BM_PictureQuality(benchmark::State& state, Setting setting) {
  if (Photos().empty()) {
    SkipForNoPhoto(state);
    return;
  }
  const auto converter = std::make_unique<ImageConverter>();
  ConversionSettings settings;
  settings.paletteMode = setting.method;
  settings.colourCount = setting.colours;
  settings.colourZeroBlack = false;
  settings.intermediateColours = setting.intermediate;
  const std::string label = std::string("method ") + static_cast<char>('A' + static_cast<int>(setting.method)) +
                            (setting.intermediate ? "+i " : " ") + std::to_string(setting.colours);
  bool withinLimits = true;
  for (auto _ : state) {
    withinLimits = Report(state, label, [&](const Photo& photo) {
      const SourceFile source{{}, photo.bitmap.data(), static_cast<int32_t>(photo.bitmap.size())};
      if (!converter->Convert(source, settings).ok()) return RgbPicture{};
      return bench::PictureOfPreview(converter->previewBitmap().data(), converter->width(), converter->height());
    });
  }
  if (setting.method == PaletteMode::kE && !withinLimits) {
    state.SkipWithError("a photo's colour bias is above 2 or a block's mean dE00 above 30");
  }
}

void BM_BaselineQuality(benchmark::State& state, int32_t colours, bool floydSteinberg) {
  if (Photos().empty()) {
    SkipForNoPhoto(state);
    return;
  }
  const std::string label = std::string(floydSteinberg ? "k-means+FS " : "k-means ") + std::to_string(colours);
  for (auto _ : state) {
    Report(state, label, [&](const Photo& photo) { return bench::KMeansBaseline(photo.picture, colours, floydSteinberg); });
  }
}

#define PIXOLO_QUALITY(method, letter, intermediate, suffix)                                              \
  BENCHMARK_CAPTURE(BM_PictureQuality, letter##suffix##_4colours, Setting{PaletteMode::method, 4, intermediate})   \
      ->Unit(benchmark::kMillisecond)->Iterations(1);                                                     \
  BENCHMARK_CAPTURE(BM_PictureQuality, letter##suffix##_8colours, Setting{PaletteMode::method, 8, intermediate})   \
      ->Unit(benchmark::kMillisecond)->Iterations(1);                                                     \
  BENCHMARK_CAPTURE(BM_PictureQuality, letter##suffix##_16colours, Setting{PaletteMode::method, 16, intermediate}) \
      ->Unit(benchmark::kMillisecond)->Iterations(1)

PIXOLO_QUALITY(kA, A, false, );
PIXOLO_QUALITY(kB, B, false, );
PIXOLO_QUALITY(kC, C, false, );
PIXOLO_QUALITY(kD, D, false, );
PIXOLO_QUALITY(kD, D, true, _intermediate);
PIXOLO_QUALITY(kE, E, true, );
PIXOLO_QUALITY(kE, E, false, _nearest);

BENCHMARK_CAPTURE(BM_BaselineQuality, kmeans_4colours, 4, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_BaselineQuality, kmeans_8colours, 8, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_BaselineQuality, kmeans_16colours, 16, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_BaselineQuality, kmeans_fs_4colours, 4, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_BaselineQuality, kmeans_fs_8colours, 8, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_BaselineQuality, kmeans_fs_16colours, 16, true)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace pixolo
