// Timings of a whole conversion and of every stage on a 512 x 424 photo-like
// picture, and of each fast stage beside its plain form
// (engine/reference/) on the same input. Each plain benchmark also checks
// that the fast stage gives the same result and fails (skips with an error)
// when it does not.
//
// Counters: "allocs" is the number of operator new calls per iteration (the
// source file's block comes from the scratch pool's allocator, not from
// operator new, so a conversion should show 0); "passes" the first search's
// pass count.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/allocation_count.h"
#include "engine/colour_statistics.h"
#include "engine/image_converter.h"
#include "engine/local_contrast.h"
#include "engine/mix_pair_table.h"
#include "engine/pair_quantiser.h"
#include "engine/palette_search.h"
#include "engine/pattern_table.h"
#include "engine/error_diffusion.h"
#include "engine/perceptual_palette.h"
#include "engine/reference/error_diffusion.h"
#include "engine/reference/local_contrast.h"
#include "engine/reference/distance_table.h"
#include "engine/reference/mix_pair_table.h"
#include "engine/reference/pair_quantiser.h"
#include "engine/reference/palette_search.h"
#include "engine/reference/tile_fill.h"
#include "engine/source_loader.h"
#include "engine/tile_fill.h"
#include "files/scratch_pool.h"
#include "tests/support/pictures.h"
#include "tests/support/scratch_files.h"
#include "tests/support/stage_planes.h"

namespace pixolo {
namespace {

// The photo-like test picture, written once into a scratch folder.
class PictureFile {
 public:
  PictureFile() { test::WritePicture(path_, test::PictureKind::kPhoto, kPlaneWidth, kPlaneHeight, 7); }
  const std::string& path() const { return path_; }

 private:
  test::TempDir folder_;
  std::string path_ = folder_.File("photo.bmp");
};

const std::string& PicturePath() {
  static PictureFile file;
  return file.path();
}

ConversionSettings Default() { return {}; }

ConversionSettings SixteenColoursB() {
  ConversionSettings s;
  s.colourCount = 16;
  s.paletteMode = PaletteMode::kB;
  return s;
}

ConversionSettings AllOptionsOn() {
  ConversionSettings s;
  s.colourZeroBlack = true;
  s.forceWhite = true;
  s.intermediateColours = true;
  s.tiles = true;
  return s;
}

// All options with `colours` entries and colour making `mode`.
ConversionSettings AllOptionsOnWith(int32_t colours, PaletteMode mode) {
  ConversionSettings s = AllOptionsOn();
  s.colourCount = colours;
  s.paletteMode = mode;
  return s;
}

ConversionSettings AllOptionsOnSixteenC() { return AllOptionsOnWith(16, PaletteMode::kC); }

// A converter that has converted the picture once with `settings`.
struct Prepared {
  explicit Prepared(const ConversionSettings& s) : settings(s) {
    if (!Convert().ok()) std::abort();
    pool.Release();
  }
  ConversionResult Convert() { return converter->Convert(PicturePath(), settings, pool); }

  ConversionSettings settings;
  ScratchPool pool;
  std::unique_ptr<ImageConverter> converter = std::make_unique<ImageConverter>();
};

// The planes of a conversion of the picture with `settings`, for running
// stages on their own.
std::unique_ptr<test::StagePlanes> PlanesAfterConversion(const ConversionSettings& settings) {
  const Prepared prepared(settings);
  auto planes = std::make_unique<test::StagePlanes>();
  planes->CopyFrom(*prepared.converter);
  return planes;
}

void CountAllocations(benchmark::State& state, long before) {
  state.counters["allocs"] = benchmark::Counter(
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations()));
}

void BM_Convert(benchmark::State& state, ConversionSettings settings) {
  Prepared p(settings);
  const long before = bench::AllocationCount();
  for (auto _ : state) {
    ConversionResult result = p.Convert();
    benchmark::DoNotOptimize(result);
    p.pool.Release();
  }
  CountAllocations(state, before);
  state.counters["passes"] = p.converter->firstSearchPasses();
}
BENCHMARK_CAPTURE(BM_Convert, default, Default())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, 16colours_B, SixteenColoursB())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, all_options_on, AllOptionsOn())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, all_options_on_16colours_C, AllOptionsOnSixteenC())
    ->Unit(benchmark::kMillisecond);
// The settings a sweep over colour counts and colour makings found slowest:
// at 8 colours more pairs may be mixed than at 16.
BENCHMARK_CAPTURE(BM_Convert, all_options_on_8colours_C, AllOptionsOnWith(8, PaletteMode::kC))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, all_options_on_8colours_D, AllOptionsOnWith(8, PaletteMode::kD))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, all_options_on_16colours_D, AllOptionsOnWith(16, PaletteMode::kD))
    ->Unit(benchmark::kMillisecond);

// Method E with its diffusion, as the command line runs it for photos.
ConversionSettings MethodE(int32_t colours) {
  ConversionSettings s;
  s.paletteMode = PaletteMode::kE;
  s.colourCount = colours;
  s.colourZeroBlack = false;
  s.intermediateColours = true;
  return s;
}
BENCHMARK_CAPTURE(BM_Convert, E_4colours, MethodE(4))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, E_16colours, MethodE(16))->Unit(benchmark::kMillisecond);

// Method E's error diffusion on its own, fast or plain; the plain run checks
// that both give the same indices.
void BM_DiffuseErrors(benchmark::State& state, bool plain) {
  const Prepared prepared(MethodE(16));
  const ImageConverter& c = *prepared.converter;
  const ErrorDiffusionInput input{c.workGrid(), c.palette(), 16, true, true, {c.width(), c.height()}};
  auto space = std::make_unique<ErrorDiffusionSpace>();
  auto fast = std::make_unique<OwnedIndexPlane>();
  auto slow = std::make_unique<OwnedIndexPlane>();
  for (auto _ : state) {
    if (plain) {
      reference::DiffuseErrors(input, *space, slow->plane);
    } else {
      DiffuseErrors(input, *space, fast->plane);
    }
  }
  if (plain) {
    DiffuseErrors(input, *space, fast->plane);
    if (std::memcmp(fast->plane, slow->plane, sizeof(IndexPlane)) != 0) state.SkipWithError("the fast diffusion differs from its plain form");
  }
}
BENCHMARK_CAPTURE(BM_DiffuseErrors, fast_16colours, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiffuseErrors, plain_16colours, true)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The palette search: the engine's and the plain one ("straightforward"),
// which visits every bin as the loops are written or leaves out the bins of
// weight 0.

void BM_SearchPalette(benchmark::State& state, ConversionSettings settings) {
  auto p = PlanesAfterConversion(settings);
  PaletteSearchPasses passes;
  for (auto _ : state) {
    passes = SearchPalette(p->histogram, p->distanceTable, p->PaletteSearch(), p->paletteSearchSpace,
                           p->palette);
    benchmark::DoNotOptimize(p->palette);
  }
  state.counters["passes"] = passes.first;
}

void BM_SearchPaletteStraightforward(benchmark::State& state, ConversionSettings settings,
                                     reference::BinVisit visit) {
  auto p = PlanesAfterConversion(settings);
  Palette palette{};
  PaletteSearchPasses passes;
  for (auto _ : state) {
    passes = reference::SearchPalette(p->histogram, p->distanceTable, p->PaletteSearch(), palette, visit);
    benchmark::DoNotOptimize(palette);
  }
  state.counters["passes"] = passes.first;
  const PaletteSearchPasses fastPasses = SearchPalette(
      p->histogram, p->distanceTable, p->PaletteSearch(), p->paletteSearchSpace, p->palette);
  for (int32_t i = 0; i < kPaletteEntries; ++i) {
    if (p->palette[i].levels != palette[i].levels || p->palette[i].rgb8 != palette[i].rgb8) {
      state.SkipWithError("the engine's palette differs from the plain search's");
      return;
    }
  }
  if (fastPasses != passes) state.SkipWithError("the engine's pass counts differ from the plain search's");
}

BENCHMARK_CAPTURE(BM_SearchPalette, fast_4colours, Default())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchPaletteStraightforward, straightforward_4colours, Default(),
                  reference::BinVisit::kEvery)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchPaletteStraightforward, straightforward_skip_empty_4colours, Default(),
                  reference::BinVisit::kSkipEmpty)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchPalette, fast_16colours_B, SixteenColoursB())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchPalette, fast_16colours_C_all_options, AllOptionsOnSixteenC())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchPalette, fast_8colours_C_all_options, AllOptionsOnWith(8, PaletteMode::kC))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchPaletteStraightforward, straightforward_16colours_B, SixteenColoursB(),
                  reference::BinVisit::kEvery)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_SearchPaletteStraightforward, straightforward_skip_empty_16colours_B,
                  SixteenColoursB(), reference::BinVisit::kSkipEmpty)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1);

// ---------------------------------------------------------------------------
// One stage at a time, on the planes a conversion of the picture left.

enum class Stage {
  kClearPlanes,
  kLoadSource,
  kMeasureContrast,
  kBuildPatternTable,
  kBuildColourStatistics,
  kBuildDistanceTable,
  kBuildMixPairTable,
  kFillTiles,
  kQuantisePairs,
  kRenderPreview,
};

// Runs `stage` on `p`, the fast form or the plain one.
void RunStage(Stage stage, bool plain, test::StagePlanes& p, ScratchPool& pool, BitmapBuffer& checkBitmap) {
  const ConversionSettings& s = p.settings;
  switch (stage) {
    case Stage::kClearPlanes:
      p.Clear();
      checkBitmap.fill(0);
      break;
    case Stage::kLoadSource:
      benchmark::DoNotOptimize(
          LoadSource(PicturePath(), s.interlace, pool, p.size, p.workGrid, p.previewBitmap, checkBitmap));
      pool.Release();
      break;
    case Stage::kMeasureContrast:
      if (plain) {
        reference::MeasureContrast(p.size, s.intermediateColours, p.workGrid, p.carryWeightPlane);
      } else {
        MeasureContrast(p.size, s.intermediateColours, p.workGrid, p.carryWeightPlane);
      }
      break;
    case Stage::kBuildPatternTable: BuildPatternTable(s.interlace, p.patternTable); break;
    case Stage::kBuildColourStatistics: BuildHistogram(p.workGrid, p.size, s.paletteMode, p.histogram); break;
    case Stage::kBuildDistanceTable:
      if (plain) {
        reference::BuildDistanceTable(DistanceMeasureOf(s.paletteMode), p.distanceTable);
      } else {
        BuildDistanceTable(DistanceMeasureOf(s.paletteMode), p.distanceTable);
      }
      break;
    case Stage::kBuildMixPairTable:
      if (plain) {
        reference::BuildMixPairTable(p.palette, s.colourCount, p.mixPairTable);
      } else {
        BuildMixPairTable(p.palette, s.colourCount, p.mixPairTable);
      }
      break;
    case Stage::kFillTiles:
      if (plain) {
        reference::FillTiles(p.TileFill(), p.tilePlane);
      } else {
        FillTiles(p.TileFill(), p.tileFillSpace, p.tilePlane);
      }
      break;
    case Stage::kQuantisePairs:
      if (plain) {
        reference::QuantisePairs(p.PairQuantiser(), p.indexPlane);
      } else {
        QuantisePairs(p.PairQuantiser(), p.indexPlane);
      }
      break;
    case Stage::kRenderPreview: RenderPreview(p.indexPlane, p.palette, s.interlace, p.size, p.previewBitmap); break;
  }
}

void BM_Stage(benchmark::State& state, Stage stage, ConversionSettings settings) {
  auto p = PlanesAfterConversion(settings);
  auto checkBitmap = std::make_unique<BitmapBuffer>();
  ScratchPool pool;
  const long before = bench::AllocationCount();
  for (auto _ : state) {
    RunStage(stage, false, *p, pool, *checkBitmap);
    benchmark::ClobberMemory();
  }
  CountAllocations(state, before);
}

// Whether the fast and the plain form of `stage` wrote the same.
bool SameResult(Stage stage, const test::StagePlanes& fast, const test::StagePlanes& plain) {
  switch (stage) {
    case Stage::kMeasureContrast:
      return std::memcmp(fast.workGrid, plain.workGrid, sizeof fast.workGrid) == 0 &&
             std::memcmp(fast.carryWeightPlane, plain.carryWeightPlane, sizeof fast.carryWeightPlane) == 0;
    case Stage::kBuildDistanceTable:
      return std::memcmp(fast.distanceTable, plain.distanceTable, sizeof fast.distanceTable) == 0;
    case Stage::kBuildMixPairTable:
      return std::memcmp(fast.mixPairTable, plain.mixPairTable, sizeof fast.mixPairTable) == 0;
    case Stage::kFillTiles: return std::memcmp(fast.tilePlane, plain.tilePlane, sizeof fast.tilePlane) == 0;
    case Stage::kQuantisePairs: return std::memcmp(fast.indexPlane, plain.indexPlane, sizeof fast.indexPlane) == 0;
    default: return true;
  }
}

// The plain form of a stage that has a fast one, and the check that both
// give the same on this input.
void BM_PlainStage(benchmark::State& state, Stage stage, ConversionSettings settings) {
  auto plain = PlanesAfterConversion(settings);
  auto fast = std::make_unique<test::StagePlanes>();
  auto checkBitmap = std::make_unique<BitmapBuffer>();
  ScratchPool pool;
  // Both start from the planes as the stages before left them; the tile
  // fill writes only the blocks it tiles.
  std::memset(plain->tilePlane, 0, sizeof plain->tilePlane);
  *fast = *plain;
  for (auto _ : state) {
    RunStage(stage, true, *plain, pool, *checkBitmap);
    benchmark::ClobberMemory();
  }
  RunStage(stage, false, *fast, pool, *checkBitmap);
  if (!SameResult(stage, *fast, *plain)) state.SkipWithError("the fast stage differs from its plain form");
}

BENCHMARK_CAPTURE(BM_Stage, ClearPlanes, Stage::kClearPlanes, Default())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, LoadSource, Stage::kLoadSource, Default())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, MeasureContrast, Stage::kMeasureContrast, AllOptionsOn())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainStage, MeasureContrast, Stage::kMeasureContrast, AllOptionsOn())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, BuildPatternTable, Stage::kBuildPatternTable, AllOptionsOn())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, BuildColourStatistics, Stage::kBuildColourStatistics, Default())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, BuildColourStatistics_B, Stage::kBuildColourStatistics, SixteenColoursB())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, BuildDistanceTable, Stage::kBuildDistanceTable, Default())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainStage, BuildDistanceTable, Stage::kBuildDistanceTable, Default())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, BuildDistanceTable_D, Stage::kBuildDistanceTable, AllOptionsOnWith(4, PaletteMode::kD))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainStage, BuildDistanceTable_D, Stage::kBuildDistanceTable,
                  AllOptionsOnWith(4, PaletteMode::kD))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, BuildMixPairTable, Stage::kBuildMixPairTable, AllOptionsOn())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainStage, BuildMixPairTable, Stage::kBuildMixPairTable, AllOptionsOn())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, BuildMixPairTable_16colours, Stage::kBuildMixPairTable, AllOptionsOnSixteenC())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainStage, BuildMixPairTable_16colours, Stage::kBuildMixPairTable,
                  AllOptionsOnSixteenC())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, FillTiles, Stage::kFillTiles, AllOptionsOn())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainStage, FillTiles, Stage::kFillTiles, AllOptionsOn())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, FillTiles_16colours, Stage::kFillTiles, AllOptionsOnSixteenC())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainStage, FillTiles_16colours, Stage::kFillTiles, AllOptionsOnSixteenC())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, QuantisePairs, Stage::kQuantisePairs, AllOptionsOn())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainStage, QuantisePairs, Stage::kQuantisePairs, AllOptionsOn())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, QuantisePairs_16colours, Stage::kQuantisePairs, AllOptionsOnSixteenC())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainStage, QuantisePairs_16colours, Stage::kQuantisePairs, AllOptionsOnSixteenC())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stage, RenderPreview, Stage::kRenderPreview, Default())->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pixolo
