// Which vector instructions the stages use, and each stage's kernel for them.
//
// The processor is examined once, on the first call of BestVectorLevel; a
// conversion runs the kernels of that level. Every level gives the same
// results. Tests and benchmarks may ask for a lower level, one the processor
// can run (CanRun).
#pragma once

#include "engine/planes.h"

namespace pixolo {

enum class VectorLevel {
  kScalar,  // plain C++ only
  kSse2,    // SSE2, which every x86-64 processor has
  kAvx2,    // AVX2
};

// The best level that this processor and this build can run.
VectorLevel BestVectorLevel();
// Whether this processor and build can run the kernels of `level`.
bool CanRun(VectorLevel level);
// "scalar", "SSE2" or "AVX2".
const char* NameOf(VectorLevel level);

struct PairQuantiserInput;
struct TileFillInput;
struct TileFillSpace;
struct PaletteSearchKernels;

// The kernels of the stages that have vector forms.
struct StageKernels {
  // Local contrast and carry weights (engine/local_contrast.h).
  void (*measureContrast)(PictureSize size, bool intermediateColours, WorkGrid& workGrid,
                          DotPlane& carryWeightPlane);
  // The tile fill (engine/tile_fill.h).
  void (*fillTiles)(const TileFillInput& input, TileFillSpace& space, DotPlane& tilePlane);
  // The pair quantiser (engine/pair_quantiser.h).
  void (*quantisePairs)(const PairQuantiserInput& input, IndexPlane& indexPlane);
  // The inner loops of the palette search's entry search
  // (engine/palette_search_kernels.h).
  const PaletteSearchKernels* paletteSearch;
};

// The kernels each stage runs at `level`, which CanRun must allow.
const StageKernels& KernelsFor(VectorLevel level);

}  // namespace pixolo
