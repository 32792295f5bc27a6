#include "outputs/graphic6_page_image.h"

#include <algorithm>

#include "files/whole_file.h"

namespace pixolo {

namespace {

constexpr int kPageLines = 212;
constexpr int kLineBytes = kPlaneWidth / 2;
constexpr int kPictureOffset = 7;
// Video address 0xFA80, where GRAPHIC 6 keeps the palette.
constexpr int kPaletteOffset = kPictureOffset + 0xFA80;

// The picture fills video memory 0x0000 to 0xD3FF; zeros follow up to the palette.
static_assert(kPageLines * kLineBytes == 0xD400);
static_assert(kPaletteOffset + 2 * kPaletteEntries == kGraphic6PageImageSize);

}  // namespace

void FillGraphic6PageImage(const IndexPlane& plane, const Palette& palette, int32_t colourCount,
                           int page, Graphic6PageImage& image) {
  // BSAVE header: identifier, start 0x0000, end 0xFA9F, execution 0x0000.
  std::fill(image.begin(), image.end(), uint8_t{0});
  image[0] = 0xFE;
  image[3] = 0x9F;
  image[4] = 0xFA;

  for (int line = 0; line < kPageLines; ++line) {
    const uint8_t* row = plane[2 * line + page];
    uint8_t* out = image.data() + kPictureOffset + kLineBytes * line;
    for (int b = 0; b < kLineBytes; ++b) {
      out[b] = static_cast<uint8_t>(row[2 * b] << 4 | row[2 * b + 1]);
    }
  }

  // V9938 palette format: 0RRR0BBB, then 00000GGG. The entries from the
  // colour count on stay black.
  const int stored = std::clamp(colourCount, 0, kPaletteEntries);
  for (int k = 0; k < stored; ++k) {
    const auto& levels = palette[static_cast<std::size_t>(k)].levels;
    image[kPaletteOffset + 2 * k] = static_cast<uint8_t>(levels[0] * 16 + levels[2]);
    image[kPaletteOffset + 2 * k + 1] = static_cast<uint8_t>(levels[1]);
  }
}

std::string StageGraphic6PageImages(const IndexPlane& plane, const Palette& palette,
                                    int32_t colourCount, int32_t interlace,
                                    const std::string& base, StagedFiles& staged) {
  Graphic6PageImage image;
  FillGraphic6PageImage(plane, palette, colourCount, 0, image);
  std::string message = staged.Stage(base + ".S70", image.data(), kGraphic6PageImageSize);
  if (!message.empty() || interlace != 1) return message;
  FillGraphic6PageImage(plane, palette, colourCount, 1, image);
  return staged.Stage(base + ".S71", image.data(), kGraphic6PageImageSize);
}

}  // namespace pixolo
