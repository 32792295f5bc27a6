// The user's seven options of a conversion.
#pragma once

#include <cstdint>

namespace pixolo {

// How the palette search weighs the picture's colours and measures their
// distances (the colour statistics).
enum class PaletteMode : int32_t {
  kA,  // dot counts, fourth powers of the level differences
  kB,  // ln(count^5 + 1) * 100
  kC,  // sqrt(count) * 100
  kD,  // dot counts, sums of the level differences
  kE,  // perceptual: clusters in Oklab, error diffusion in linear light (for photos)
};

// The start values are the dialog's defaults.
struct ConversionSettings {
  bool interlace = true;              // up to 424 lines in two pages; off: up to 212, doubled
  int32_t colourCount = 4;            // palette entries, 2..16
  bool colourZeroBlack = true;        // entry 0 stays black and is not searched
  bool forceWhite = false;            // put white into the palette when the search found none
  bool intermediateColours = false;   // carry part of a pair's first-dot error into its partner;
                                      // with method E, diffuse every dot's error
  bool tiles = false;                 // fill flat blocks with ordered-dither patterns (not with E)
  PaletteMode paletteMode = PaletteMode::kA;

  bool operator==(const ConversionSettings&) const = default;
};

}  // namespace pixolo
