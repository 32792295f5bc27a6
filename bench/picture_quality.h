// How close a converted picture looks to its source, seen from a distance.
//
// Both pictures (8-bit sRGB, the same size) are blurred with a Gaussian of
// sigma one dot in linear light, as dithering is meant to be seen; then
// they are compared in CIELAB (D65) and Oklab:
//
// - meanDeltaE: the mean CIEDE2000 difference over the dots;
// - ssim: the structural similarity of L* (Gaussian window of sigma 1.5);
// - colourBias: the length of the shift of the mean Oklab (a, b), x 100;
// - worstBlock: the largest mean CIEDE2000 of a 32 x 32 block (the blocks
//   tile the picture from its top left; a part block at the edges counts).
#pragma once

#include <cstdint>
#include <vector>

namespace pixolo::bench {

// A picture: width x height dots of red, green, blue, top row first.
struct RgbPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
};

struct PictureQuality {
  double meanDeltaE = 0;
  double ssim = 0;
  double colourBias = 0;
  double worstBlock = 0;
};

PictureQuality MeasureQuality(const RgbPicture& source, const RgbPicture& shown);

// CIEDE2000 of two CIELAB colours.
double DeltaE2000(const double lab1[3], const double lab2[3]);

// The pictures compared by the baselines and the converter: a bitmap file's
// pixels (24 bits, bottom-up, as the loader takes them) and the preview.
RgbPicture PictureOfBitmapFile(const std::vector<uint8_t>& file);
RgbPicture PictureOfPreview(const uint8_t* previewBitmap, int32_t width, int32_t height);

// The baselines: a palette of `count` of the 512 MSX colours from k-means
// in Oklab (k-means++ seeding with a fixed seed, centres snapped at the
// end), each dot the nearest entry in Oklab, or with Floyd-Steinberg error
// diffusion in linear light (serpentine).
RgbPicture KMeansBaseline(const RgbPicture& source, int32_t count, bool floydSteinberg);

}  // namespace pixolo::bench
