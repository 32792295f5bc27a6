// Timings of a whole conversion and of every stage on a 512 x 424 photo-like
// picture, and of the palette search beside its plain version.
//
// Counters: "allocs" is the number of operator new calls per iteration (the
// source file's block comes from the scratch pool's allocator, not from
// operator new, so a conversion should show 0); "passes" the first search's
// pass count.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "bench/allocation_count.h"
#include "bench/reference_palette_search.h"
#include "bench/reference_pictures.h"
#include "engine/image_converter.h"
#include "files/scratch_pool.h"

namespace pixolo {
namespace {

// The photo-like test picture, written once into a scratch folder.
class PictureFile {
 public:
  PictureFile() {
    folder_ = std::filesystem::temp_directory_path() /
              ("pixolo-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    path_ = (folder_ / "photo.bmp").string();
    reference::WritePicture(path_, reference::PictureKind::kPhoto, kPlaneWidth, kPlaneHeight, 7);
  }
  ~PictureFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::string path_;
};

const std::string& PicturePath() {
  static PictureFile file;
  return file.path();
}

ConversionSettings Default() { return {}; }

ConversionSettings SixteenColoursB() {
  ConversionSettings s;
  s.colourCount = 16;
  s.paletteMode = 1;
  return s;
}

ConversionSettings AllOptionsOn() {
  ConversionSettings s;
  s.colourZeroBlack = 1;
  s.forceWhite = 1;
  s.intermediateColours = 1;
  s.tiles = 1;
  return s;
}

ConversionSettings AllOptionsOnSixteenC() {
  ConversionSettings s = AllOptionsOn();
  s.colourCount = 16;
  s.paletteMode = 2;
  return s;
}

// All options with `colours` entries and colour making `mode` (0..3 = A..D).
ConversionSettings AllOptionsOnWith(int32_t colours, int32_t mode) {
  ConversionSettings s = AllOptionsOn();
  s.colourCount = colours;
  s.paletteMode = mode;
  return s;
}

// A converter that has converted the picture once with `settings`.
struct Prepared {
  explicit Prepared(const ConversionSettings& s) : settings(s) {
    files.Assign({PicturePath()});
    converter = std::make_unique<ImageConverter>(files, settings, pool);
    if (!converter->Convert(0).ok()) std::abort();
    pool.Release();
  }
  FileList files;
  ConversionSettings settings;
  ScratchPool pool;
  std::unique_ptr<ImageConverter> converter;
};

void BM_Convert(benchmark::State& state, ConversionSettings settings) {
  Prepared p(settings);
  const long before = bench::AllocationCount();
  for (auto _ : state) {
    LoadResult result = p.converter->Convert(0);
    benchmark::DoNotOptimize(result);
    p.pool.Release();
  }
  state.counters["allocs"] = benchmark::Counter(
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations()));
  state.counters["passes"] = p.converter->firstSearchPasses;
}
BENCHMARK_CAPTURE(BM_Convert, default, Default())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, 16colours_B, SixteenColoursB())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, all_options_on, AllOptionsOn())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, all_options_on_16colours_C, AllOptionsOnSixteenC())
    ->Unit(benchmark::kMillisecond);
// The settings a sweep over colour counts and colour makings found slowest:
// at 8 colours more pairs may be mixed than at 16.
BENCHMARK_CAPTURE(BM_Convert, all_options_on_8colours_C, AllOptionsOnWith(8, 2))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, all_options_on_8colours_D, AllOptionsOnWith(8, 3))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, all_options_on_16colours_D, AllOptionsOnWith(16, 3))->Unit(benchmark::kMillisecond);

void BM_SearchPalette(benchmark::State& state, ConversionSettings settings) {
  Prepared p(settings);
  for (auto _ : state) {
    p.converter->SearchPalette();
    benchmark::DoNotOptimize(p.converter->palette);
  }
  state.counters["passes"] = p.converter->firstSearchPasses;
}
void BM_SearchPaletteStraightforward(benchmark::State& state, ConversionSettings settings,
                                     reference::BinVisit visit) {
  Prepared p(settings);
  reference::PaletteSearchResult result;
  for (auto _ : state) {
    result = reference::SearchPalette(p.converter->histogram, p.converter->distanceTable, settings, visit);
    benchmark::DoNotOptimize(result);
  }
  state.counters["passes"] = result.firstSearchPasses;
}
ConversionSettings FourColoursDefault() { return {}; }
// "straightforward" visits every bin as the loops are written;
// "straightforward_skip_empty" leaves out the bins of weight 0.
BENCHMARK_CAPTURE(BM_SearchPalette, fast_4colours, FourColoursDefault())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchPaletteStraightforward, straightforward_4colours, FourColoursDefault(),
                  reference::BinVisit::kEvery)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchPaletteStraightforward, straightforward_skip_empty_4colours,
                  FourColoursDefault(), reference::BinVisit::kSkipEmpty)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchPalette, fast_16colours_B, SixteenColoursB())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchPalette, fast_16colours_C_all_options, AllOptionsOnSixteenC())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchPalette, fast_8colours_C_all_options, AllOptionsOnWith(8, 2))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchPaletteStraightforward, straightforward_16colours_B, SixteenColoursB(),
                  reference::BinVisit::kEvery)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_SearchPaletteStraightforward, straightforward_skip_empty_16colours_B,
                  SixteenColoursB(), reference::BinVisit::kSkipEmpty)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1);

// One stage at a time, on a converter that has just converted the picture.
enum class Stage {
  kClearPlanes,
  kLoadSource,
  kMeasureContrast,
  kBuildPatternTable,
  kBuildColourStatistics,
  kBuildMixPairTable,
  kFillTiles,
  kQuantisePairs,
  kRenderPreview,
};

void BM_Stage(benchmark::State& state, Stage stage, ConversionSettings settings) {
  Prepared p(settings);
  ImageConverter& c = *p.converter;
  const long before = bench::AllocationCount();
  for (auto _ : state) {
    switch (stage) {
      case Stage::kClearPlanes: c.ClearPlanes(); break;
      case Stage::kLoadSource:
        benchmark::DoNotOptimize(c.LoadSource(PicturePath()));
        p.pool.Release();
        break;
      case Stage::kMeasureContrast: c.MeasureContrast(); break;
      case Stage::kBuildPatternTable: c.BuildPatternTable(); break;
      case Stage::kBuildColourStatistics: c.BuildColourStatistics(); break;
      case Stage::kBuildMixPairTable: c.BuildMixPairTable(); break;
      case Stage::kFillTiles: c.FillTiles(); break;
      case Stage::kQuantisePairs: c.QuantisePairs(); break;
      case Stage::kRenderPreview: c.RenderPreview(); break;
    }
    benchmark::ClobberMemory();
  }
  state.counters["allocs"] = benchmark::Counter(
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_Stage, ClearPlanes, Stage::kClearPlanes, Default())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, LoadSource, Stage::kLoadSource, Default())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, MeasureContrast, Stage::kMeasureContrast, AllOptionsOn())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, BuildPatternTable, Stage::kBuildPatternTable, AllOptionsOn())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, BuildColourStatistics, Stage::kBuildColourStatistics, Default())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, BuildColourStatistics_B, Stage::kBuildColourStatistics, SixteenColoursB())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, BuildMixPairTable, Stage::kBuildMixPairTable, AllOptionsOn())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, BuildMixPairTable_16colours, Stage::kBuildMixPairTable, AllOptionsOnSixteenC())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, FillTiles, Stage::kFillTiles, AllOptionsOn())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, FillTiles_16colours, Stage::kFillTiles, AllOptionsOnSixteenC())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, QuantisePairs, Stage::kQuantisePairs, AllOptionsOn())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, QuantisePairs_16colours, Stage::kQuantisePairs, AllOptionsOnSixteenC())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, RenderPreview, Stage::kRenderPreview, Default())->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pixolo
