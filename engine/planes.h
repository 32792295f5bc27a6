// The planes and tables of one conversion, the picture limits they are sized
// for, and the palette. Every stage reads and writes these types; the
// ImageConverter owns one of each.
#pragma once

#include <array>
#include <cstdint>

namespace pixolo {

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

// The picture's size as the loader accepted it: the top-left part of every
// plane that the stages work on.
struct PictureSize {
  int32_t width = 0;
  int32_t height = 0;
};

// Where a picture stands on the 512-dot screen: its left column and top line,
// in the picture's own dots and lines (212 lines to the screen without
// interlace, 424 with it).
struct ScreenPlacement {
  int32_t left = 0;
  int32_t top = 0;
  friend constexpr bool operator==(const ScreenPlacement&, const ScreenPlacement&) = default;
};

struct PaletteEntry {
  std::array<int32_t, 3> levels{};  // red, green, blue, 0..7 (the V9938's 3-bit values)
  std::array<int32_t, 3> rgb8{};    // level * 255 / 7 for each channel
};
using Palette = std::array<PaletteEntry, kPaletteEntries>;

// Cell components of the WorkGrid.
enum WorkComponent { kRed = 0, kGreen = 1, kBlue = 2, kContrast = 3 };

// 424 x 512 dots, each red, green, blue (0..255) and local contrast (1..255).
using WorkGrid = int32_t[kPlaneHeight][kPlaneWidth][4];
// One palette index per output dot.
using IndexPlane = uint8_t[kPlaneHeight][kPlaneWidth];
// One int per source dot: the tile plane (0, or 256 + the index the tile fill
// chose) and the carry weights (0..254, in 256ths).
using DotPlane = int32_t[kPlaneHeight][kPlaneWidth];
// A bitmap file of 512 x 424 dots: the 54-byte header, then bottom-up BGR rows.
using BitmapBuffer = std::array<uint8_t, kBitmapBufferSize>;
// A weight for every cube colour.
using Histogram = int32_t[kCubeColours];
// The distance between every two cube colours.
using DistanceTable = int32_t[kCubeColours][kCubeColours];
// 17 dither patterns of 16 cells (4 dots by 4 lines), 1 where the dot takes
// the pair's second entry.
using PatternTable = int32_t[17][16];
// A flag for every ordered pair of palette entries: 1 where the tile fill may
// mix the pair at every level.
using MixPairTable = int32_t[kPaletteEntries][kPaletteEntries];

}  // namespace pixolo
