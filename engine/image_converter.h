// The conversion engine: one source bitmap in, GRAPHIC 5 palette indices, a
// palette and a true-colour preview out.
//
// An ImageConverter owns every plane and table of a conversion as fixed-size
// arrays. It is large (about 8 MB), so create it once on the heap
// (std::make_unique) and keep it for the whole run; each Convert overwrites
// the previous result. Several converters may run on different threads as
// long as each has its own ScratchPool.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_error.h"

namespace pixolo {

class ScratchPool;

inline constexpr int kPlaneWidth = 512;
inline constexpr int kPlaneHeight = 424;
inline constexpr int kNonInterlacedMaxHeight = 212;
inline constexpr int kMinPictureSide = 8;
inline constexpr int kBitmapHeaderSize = 54;
inline constexpr int kPreviewRowBytes = kPlaneWidth * 3;
// 54-byte bitmap header followed by 512 x 424 pixels of 3 bytes: 651,318 bytes.
inline constexpr int kBitmapBufferSize = kBitmapHeaderSize + kPlaneHeight * kPreviewRowBytes;
inline constexpr int kPaletteEntries = 16;
inline constexpr int kCubeColours = 512;  // 8 levels of red, green and blue

// The user's seven options. The start values are the dialog's defaults.
struct ConversionSettings {
  int32_t interlace = 1;            // 1: up to 424 lines, two pages; 0: up to 212 lines, doubled
  int32_t colourCount = 4;          // palette entries, 2..16
  int32_t colourZeroBlack = 1;      // entry 0 stays black and is not searched
  int32_t forceWhite = 0;           // put white into the palette when the search found none
  int32_t intermediateColours = 0;  // carry part of a pair's first-dot error into its partner
  int32_t tiles = 0;                // fill flat blocks with ordered-dither patterns
  int32_t paletteMode = 0;          // 0..3 = colour making A..D
};

// The paths of the last accepted drop, in the order they were delivered.
class FileList {
 public:
  // A drop of this many files or more is refused.
  static constexpr int32_t kLimit = 100000;

  int32_t count() const { return static_cast<int32_t>(paths_.size()); }
  // The path at `index`; an index at or past the count reads as an empty name.
  const std::string& Entry(int32_t index) const;
  void Assign(std::vector<std::string> paths) { paths_ = std::move(paths); }
  void Clear() { paths_.clear(); }

 private:
  std::vector<std::string> paths_;
};

// The path the loader reads for a file list entry: the entry without the
// white space at its end (space, tab, line feed, vertical tab, form feed,
// carriage return); nothing is removed at the front.
std::string_view SourcePath(std::string_view entry);

// Why the loader refused a source, in the order its rules are checked.
enum class LoadError : uint8_t {
  kNone,
  kNotBmp,               // the name does not end in ".bmp"
  kUnreadable,           // the file could not be read; LoadResult::fileError says why
  kWidthNotMultipleOf4,
  kWidthOver512,
  kHeightOver212,        // without interlace
  kHeightOver424,        // with interlace
  kTooSmall,             // narrower or lower than 8 dots
  kUnsupportedFormat,    // not 24 bits, compressed, or shorter than its pixels
};

// The outcome of a conversion. Only loading the source can fail; once a
// picture is accepted the conversion completes. A loader rule or a file
// error converts to a result of its own.
struct LoadResult {
  LoadError error = LoadError::kNone;
  FileError fileError = FileError::kNone;  // for kUnreadable

  constexpr LoadResult() = default;
  constexpr LoadResult(LoadError rule) : error(rule) {}
  constexpr LoadResult(FileError file)
      : error(file == FileError::kNone ? LoadError::kNone : LoadError::kUnreadable),
        fileError(file) {}

  constexpr bool ok() const { return error == LoadError::kNone; }
  friend constexpr bool operator==(const LoadResult&, const LoadResult&) = default;
};

struct PaletteEntry {
  std::array<int32_t, 3> levels{};  // red, green, blue, 0..7 (the V9938's 3-bit values)
  std::array<int32_t, 3> rgb8{};    // level * 255 / 7 for each channel
};

// Cell components of the WorkGrid.
enum WorkComponent { kRed = 0, kGreen = 1, kBlue = 2, kContrast = 3 };

// 424 x 512 dots, each red, green, blue (0..255) and local contrast (1..255).
using WorkGrid = int32_t[kPlaneHeight][kPlaneWidth][4];
// One palette index per output dot.
using IndexPlane = uint8_t[kPlaneHeight][kPlaneWidth];
// One int per source dot.
using DotPlane = int32_t[kPlaneHeight][kPlaneWidth];
using BitmapBuffer = std::array<uint8_t, kBitmapBufferSize>;
using Palette = std::array<PaletteEntry, kPaletteEntries>;

class ImageConverter {
 public:
  // The converter reads `files` and `settings` at every Convert; their owner
  // (the dialog or the terminal converter) changes them between conversions.
  // Source files are read into blocks of `pool`, which the caller releases.
  ImageConverter(const FileList& files, const ConversionSettings& settings, ScratchPool& pool);
  ImageConverter(const ImageConverter&) = delete;
  ImageConverter& operator=(const ImageConverter&) = delete;

  // Converters on the heap take their memory in large pages where the
  // system offers them, so that making one (about 8 MB, all zeroed) costs a
  // few page faults instead of two thousand.
  static void* operator new(std::size_t size);
  static void operator delete(void* memory, std::size_t size);

  // Converts the file at `index` of the file list. Only loading can fail:
  // then the result says why and the planes are left cleared.
  LoadResult Convert(int32_t index);
  // Converts a bitmap file already in memory (`length` bytes) by the same
  // rules as Convert after its read: same checks, same result. Imported
  // pictures come this way.
  LoadResult ConvertBytes(const uint8_t* bytes, int32_t length);

  // The stages of Convert, in the order it runs them. Public so that each can
  // be exercised on its own.
  void ClearPlanes();
  static int32_t PairThresholdFor(int32_t colourCount);
  LoadResult LoadSource(const std::string& entry);   // source_loader.cpp
  // The part of LoadSource after the read, on the file's `length` bytes:
  // the acceptance rules, the unpacking into the WorkGrid and the two headers.
  LoadResult UnpackSource(const uint8_t* bytes, int32_t length);  // source_loader.cpp
  void MeasureContrast();                            // local_contrast.cpp
  void BuildPatternTable();                          // pattern_table.cpp
  void BuildColourStatistics();                      // colour_statistics.cpp
  void SearchPalette();                              // palette_search.cpp
  void BuildMixPairTable();                          // mix_pair_table.cpp
  void FillTiles();                                  // tile_fill.cpp
  void QuantisePairs();                              // pair_quantiser.cpp
  void RenderPreview();                              // pair_quantiser.cpp

  const ConversionSettings& settings() const { return settings_; }

  // Picture size as the loader accepted it.
  int32_t width = 0;
  int32_t height = 0;
  // The tile fill's limit on the channel difference of two mixable entries.
  int32_t pairThreshold = 0;
  // Passes run by the palette search's first and second (forced-white) search
  // in the last conversion; 0 when the second search did not run.
  int32_t firstSearchPasses = 0;
  int32_t secondSearchPasses = 0;

  // Planes cleared by every conversion.
  WorkGrid workGrid{};
  IndexPlane indexPlane{};
  BitmapBuffer previewBitmap{};  // bottom-up BGR pixels from byte 54
  BitmapBuffer checkBitmap{};    // header from the source, pixels filled by the writer
  DotPlane tilePlane{};          // 0, or 256 + the index the tile fill chose

  // Tables rebuilt by the stages that own them.
  DotPlane carryWeightPlane{};  // 0..254, in 256ths
  Palette palette{};
  int32_t histogram[kCubeColours]{};
  // Built by the colour statistics only when the distance measure changes
  // (mode D or not); written by nothing else.
  int32_t distanceTable[kCubeColours][kCubeColours]{};
  int32_t patternTable[17][16]{};
  int32_t mixPairTable[kPaletteEntries][kPaletteEntries]{};

  // Working space of the palette search, sized for every bin of the cube.
  struct PaletteSearchSpace {
    // Distances from every cube colour to the bins an entry search looks at,
    // 16 bits wide, one row of n values per colour in turn (n the bin count
    // padded to a multiple of 16, the padding 0).
    alignas(32) int16_t binDistances[kCubeColours * kCubeColours];
    alignas(32) int16_t scaledWeights[kCubeColours];  // bin weights, scaled to 12 bits, rounded up
    alignas(32) int32_t weights[kCubeColours];        // bin weights as they are
    int32_t binCount;
  };
  PaletteSearchSpace paletteSearchSpace{};
  // Working space of the tile fill (tile_fill.cpp): for each of its two
  // searches, cells of the target space, each with the list of candidates
  // that can be nearest to a target in the cell, made on first use in each
  // conversion (about 290 KB).
  struct TileFillSpace {
    uint32_t cells[2][4608];  // where a cell's list lies in `entries`; 0 until it is made
    uint16_t entries[1 << 17];
  };
  TileFillSpace tileFillSpace{};
  // Which vector instructions the stages may use (the results are the same
  // with all of them): the best the processor has, SSE2 only, or none.
  enum class VectorLevel { kBest, kSse2, kScalar };
  VectorLevel vectorLevel = VectorLevel::kBest;

 private:
  // The stages after an accepted load, in order.
  void RunStages();

  // The paletteMode kind (D or not) the distance table was last built for,
  // -1 before the first build. The table depends on nothing else.
  int32_t distanceTableKind_ = -1;

  const FileList& files_;
  const ConversionSettings& settings_;
  ScratchPool& pool_;
};

// ---- Results of a conversion, read-only ----
// What the output writers and the job read of a finished conversion: const
// access to its results, nothing that could change them.
class ConversionResults {
 public:
  explicit ConversionResults(const ImageConverter& converter) : converter_(converter) {}

  int32_t width() const { return converter_.width; }
  int32_t height() const { return converter_.height; }
  const IndexPlane& indexPlane() const { return converter_.indexPlane; }
  const Palette& palette() const { return converter_.palette; }
  const BitmapBuffer& previewBitmap() const { return converter_.previewBitmap; }
  const BitmapBuffer& checkBitmap() const { return converter_.checkBitmap; }
  const ConversionSettings& settings() const { return converter_.settings(); }

 private:
  const ImageConverter& converter_;
};
// ---- end of the results of a conversion ----

}  // namespace pixolo
