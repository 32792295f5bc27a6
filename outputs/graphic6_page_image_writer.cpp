#include "outputs/graphic6_page_image_writer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

namespace {

std::vector<std::string> Paths(const std::string& base, const ConversionSettings& settings) {
  if (!WantsGraphic6PageImages(settings.colourCount)) return {};
  if (settings.interlace) return {base + ".S70", base + ".S71"};
  return {base + ".S70"};
}

WriteResult Stage(const ImageConverter& converter, const std::string& base, StagedFiles& staged) {
  const std::vector<std::string> paths = Paths(base, converter.settings());
  if (paths.empty()) return {};
  // Two pages of 64 KB: on the heap, as the writer may run on a thread with
  // a small stack.
  auto pages = std::make_unique<std::array<Graphic6PageImage, 2>>();
  for (std::size_t page = 0; page < paths.size(); ++page) {
    FillGraphic6PageImage(converter.indexPlane(), converter.palette(), converter.settings().colourCount,
                          static_cast<int>(page), (*pages)[page]);
  }
  for (std::size_t page = 0; page < paths.size(); ++page) {
    const WriteResult result =
        staged.Stage(paths[page], (*pages)[page].data(), kGraphic6PageImageSize);
    if (!result.ok()) return result;
  }
  return {};
}

}  // namespace

const OutputWriter kGraphic6PageImageWriter{Paths, Stage};

}  // namespace pixolo
