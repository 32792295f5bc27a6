// Planes for running the engine's stages on their own, in the tests and the
// benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/conversion_settings.h"
#include "engine/image_converter.h"
#include "engine/pair_quantiser.h"
#include "engine/palette_search.h"
#include "engine/planes.h"
#include "engine/tile_fill.h"

namespace pixolo::test {

// The planes and tables of a conversion and the settings the stages read.
// About 8 MB: make it with std::make_unique.
struct StagePlanes {
  // Large pages where the system offers them, as the converter has for its
  // planes, so that a stage runs here as fast as within a conversion.
  static void* operator new(std::size_t size);
  static void operator delete(void* memory);

  ConversionSettings settings;
  PictureSize size;
  int32_t pairThreshold = 0;
  WorkGrid workGrid{};
  IndexPlane indexPlane{};
  BitmapBuffer previewBitmap{};
  DotPlane tilePlane{};
  DotPlane carryWeightPlane{};
  Palette palette{};
  Histogram histogram{};
  DistanceTable distanceTable{};
  PatternTable patternTable{};
  MixPairTable mixPairTable{};
  PaletteSearchSpace paletteSearchSpace{};
  TileFillSpace tileFillSpace{};

  // Takes the settings, planes and tables of the converter's last conversion.
  void CopyFrom(const ImageConverter& converter);

  // Zeroes the planes a conversion clears: the work grid, the index plane,
  // the preview and the tile plane.
  void Clear();

  // The inputs of the stages, from the planes and settings above.
  TileFillInput TileFill() const;
  PairQuantiserInput PairQuantiser() const;
  PaletteSearchOptions PaletteSearch() const;
};

}  // namespace pixolo::test
