// The one place that knows which kernel each stage has at each level.
//
// The AVX2 kernels live in the *_avx2.cpp files, the only ones compiled with
// -mavx2 (engine/CMakeLists.txt); they are reached only through the tables
// below, and only when the processor has AVX2. The SSE2 kernels need nothing
// beyond what every x86-64 processor has. Other processors run the plain
// kernels.
#include "engine/vector_dispatch.h"

#include "engine/local_contrast.h"
#include "engine/pair_quantiser.h"
#include "engine/palette_search_kernels.h"
#include "engine/reference/local_contrast.h"
#include "engine/reference/pair_quantiser.h"
#include "engine/reference/tile_fill.h"
#include "engine/tile_fill.h"

namespace pixolo {

namespace {

// The plain tile fill needs no working space.
void FillTilesScalar(const TileFillInput& input, TileFillSpace&, DotPlane& tilePlane) {
  reference::FillTiles(input, tilePlane);
}

constexpr StageKernels kScalarKernels = {
    .measureContrast = reference::MeasureContrast,
    .fillTiles = FillTilesScalar,
    .quantisePairs = reference::QuantisePairs,
    .paletteSearch = &kScalarPaletteSearchKernels,
};

#if defined(__x86_64__)
// Only the palette search has SSE2 kernels; the other stages run their plain
// kernel at this level.
constexpr StageKernels kSse2Kernels = {
    .measureContrast = reference::MeasureContrast,
    .fillTiles = FillTilesScalar,
    .quantisePairs = reference::QuantisePairs,
    .paletteSearch = &kSse2PaletteSearchKernels,
};

constexpr StageKernels kAvx2Kernels = {
    .measureContrast = MeasureContrastAvx2,
    .fillTiles = FillTilesAvx2,
    .quantisePairs = QuantisePairsAvx2,
    .paletteSearch = &kAvx2PaletteSearchKernels,
};

VectorLevel DetectLevel() {
  return __builtin_cpu_supports("avx2") ? VectorLevel::kAvx2 : VectorLevel::kSse2;
}
#else
// Only the plain kernels exist; CanRun allows no other level.
constexpr StageKernels kSse2Kernels = kScalarKernels;
constexpr StageKernels kAvx2Kernels = kScalarKernels;

VectorLevel DetectLevel() { return VectorLevel::kScalar; }
#endif

}  // namespace

VectorLevel BestVectorLevel() {
  static const VectorLevel best = DetectLevel();
  return best;
}

bool CanRun(VectorLevel level) { return level <= BestVectorLevel(); }

const char* NameOf(VectorLevel level) {
  switch (level) {
    case VectorLevel::kScalar: return "scalar";
    case VectorLevel::kSse2: return "SSE2";
    case VectorLevel::kAvx2: return "AVX2";
  }
  return "?";
}

const StageKernels& KernelsFor(VectorLevel level) {
  switch (level) {
    case VectorLevel::kAvx2: return kAvx2Kernels;
    case VectorLevel::kSse2: return kSse2Kernels;
    case VectorLevel::kScalar: break;
  }
  return kScalarKernels;
}

}  // namespace pixolo
