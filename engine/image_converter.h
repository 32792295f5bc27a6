// The conversion engine: one source bitmap in, GRAPHIC 5 palette indices, a
// palette and a true-colour preview out.
//
// An ImageConverter owns every plane and table of a conversion as fixed-size
// arrays. It is large (about 8 MB), so create it once on the heap
// (std::make_unique) and keep it for the whole run; each Convert overwrites
// the previous result. Several converters may run on different threads, each
// reading its sources into a ScratchPool of its own.
//
// Convert runs the stages in order; each stage is a function of its own
// header that names what it reads and writes:
//
//   LoadSource             engine/source_loader.h      -> work grid colours, bitmap headers
//   MeasureContrast        engine/local_contrast.h     -> work grid contrast, carry weights
//   BuildPatternTable      engine/pattern_table.h      -> pattern table
//   BuildDistanceTable,
//   BuildHistogram         engine/colour_statistics.h  -> distance table, histogram
//   SearchPalette          engine/palette_search.h     -> palette
//   BuildMixPairTable      engine/mix_pair_table.h     -> mix-pair table
//   FillTiles              engine/tile_fill.h          -> tile plane
//   QuantisePairs,
//   RenderPreview          engine/pair_quantiser.h     -> index plane, preview pixels
//
// Method E runs its own stages between the load and the preview:
//
//   SearchPerceptualPalette engine/perceptual_palette.h -> palette
//   DiffuseErrors          engine/error_diffusion.h    -> index plane
//
// A picture given a place on the screen is then moved there (PlaceOnScreen,
// engine/screen_placement.h); the stages themselves work at the top left.
//
// The plain forms of the stages that have fast ones are in engine/reference/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/colour_statistics.h"
#include "engine/conversion_settings.h"
#include "engine/error_diffusion.h"
#include "engine/palette_search.h"
#include "engine/perceptual_palette.h"
#include "engine/planes.h"
#include "engine/source_loader.h"
#include "engine/tile_fill.h"

namespace pixolo {

class ScratchPool;

namespace test {
struct ConverterPlanes;
}

class ImageConverter {
 public:
  // Defined apart, so that `new ImageConverter()` (std::make_unique) runs it
  // alone: a constructor defaulted here would have the whole object zeroed
  // first, 8 MB written for nothing (see operator new).
  ImageConverter();
  ImageConverter(const ImageConverter&) = delete;
  ImageConverter& operator=(const ImageConverter&) = delete;

  // Converters, made on the heap, take their memory zeroed, in large pages
  // where the system offers them. The large planes and tables below start
  // zero from it, not from the constructor, so that making one (about 8 MB)
  // touches none of them and a conversion pays only for the pages it uses:
  // a few page faults instead of two thousand.
  static void* operator new(std::size_t size);
  static void operator delete(void* memory, std::size_t size);

  // Converts the bitmap file `source` holds with `settings`: its bytes, read
  // from a file or imported (which are not used after the call), or why
  // there are none. Only loading can fail: then the result says why, and
  // the work grid, the index plane, the tile plane and both bitmaps are left
  // all zero. Without a `placement` the picture stands at the top left of
  // the screen and the check bitmap has its size; with one it stands there
  // (engine/screen_placement.h) and the check bitmap shows the whole screen.
  ConversionResult Convert(const SourceFile& source, const ConversionSettings& settings,
                           std::optional<ScreenPlacement> placement = std::nullopt);
  // The whole conversion of a file list entry: the path it names
  // (SourcePath), the extension rule and the read of the file into a block
  // of `pool` (ReadSource), then Convert above. The block stays in the pool
  // until the caller releases it.
  ConversionResult Convert(std::string_view entry, const ConversionSettings& settings,
                           ScratchPool& pool);
  // Leaves the planes, the size and the settings as a refused file does, for
  // a picture refused before it reached the converter.
  void Refuse(const ConversionSettings& settings) { Begin(settings); }

  // The settings of the last conversion (the start values before the first).
  const ConversionSettings& settings() const { return settings_; }
  // Picture size as the loader accepted it; 0 after a refused file.
  int32_t width() const { return size_.width; }
  int32_t height() const { return size_.height; }
  // Where the picture stands on the screen, in its own dots and lines: the
  // source's placement kept on the screen; (0, 0) without one.
  ScreenPlacement placement() const { return placement_; }
  const IndexPlane& indexPlane() const { return indexPlane_; }
  const Palette& palette() const { return palette_; }
  // The preview: a bitmap file of 512 x 424 dots, the picture at its
  // placement, black around it. The index plane holds it there as well.
  const BitmapBuffer& previewBitmap() const { return previewBitmap_; }
  // The source's bitmap header with the data offset set to 54, as the loader
  // left it, and for a placed picture the screen's size; the pixel area is
  // zero.
  const BitmapBuffer& checkBitmap() const { return checkBitmap_; }
  // Passes run by the palette search's first and second (forced-white) search;
  // 0 when the second search did not run.
  int32_t firstSearchPasses() const { return searchPasses_.first; }
  int32_t secondSearchPasses() const { return searchPasses_.second; }

  // The stages' planes and tables as the last conversion left them.
  const WorkGrid& workGrid() const { return workGrid_; }
  const DotPlane& tilePlane() const { return tilePlane_; }
  const DotPlane& carryWeightPlane() const { return carryWeightPlane_; }
  const Histogram& histogram() const { return histogram_; }
  const DistanceTable& distanceTable() const { return distanceTable_; }
  const PatternTable& patternTable() const { return patternTable_; }
  const MixPairTable& mixPairTable() const { return mixPairTable_; }
  // The tile fill's limit on the channel difference of two mixable entries.
  int32_t pairThreshold() const { return pairThreshold_; }

 private:
  // The tests of the writers set a conversion's result by hand.
  friend struct test::ConverterPlanes;

  void ClearPlanes();
  // What every conversion does first: the planes cleared, the settings
  // taken, the tile fill's limit set.
  void Begin(const ConversionSettings& settings);
  // The stages after an accepted load, in order.
  void RunStages();
  // Method E's stages after an accepted load.
  void RunPerceptualStages();

  ConversionSettings settings_;
  PictureSize size_;
  ScreenPlacement placement_;
  int32_t pairThreshold_ = 0;
  PaletteSearchPasses searchPasses_;

  // Planes cleared by every conversion. Here and below, a member without an
  // initialiser starts zero as operator new hands it out.
  WorkGrid workGrid_;
  IndexPlane indexPlane_;
  BitmapBuffer previewBitmap_;  // bottom-up BGR pixels from byte 54
  BitmapBuffer checkBitmap_;    // header from the source
  DotPlane tilePlane_;          // 0, or 256 + the index the tile fill chose

  // Tables rebuilt by the stages that own them.
  DotPlane carryWeightPlane_;  // 0..254, in 256ths
  Palette palette_{};
  Histogram histogram_{};
  // Built only when the distance measure changes; the measure it was last
  // built for, none before the first build.
  DistanceTable distanceTable_;
  std::optional<DistanceMeasure> distanceMeasure_;
  PatternTable patternTable_{};
  MixPairTable mixPairTable_{};

  // The stages' working space.
  PaletteSearchSpace paletteSearchSpace_;
  TileFillSpace tileFillSpace_;
  PerceptualPaletteSpace perceptualPaletteSpace_;
  ErrorDiffusionSpace errorDiffusionSpace_;
};

}  // namespace pixolo
