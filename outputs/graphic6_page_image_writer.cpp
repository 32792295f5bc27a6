#include "outputs/graphic6_page_image_writer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "files/staged_files.h"
#include "outputs/bsave_page.h"

namespace pixolo {

namespace {

constexpr int kPageLines = 212;
constexpr int kLineBytes = kPlaneWidth / 2;
constexpr int kPictureOffset = kBsaveHeaderSize;
// Video address 0xFA80, where GRAPHIC 6 keeps the palette.
constexpr int kPaletteOffset = kPictureOffset + 0xFA80;

// The picture fills video memory 0x0000 to 0xD3FF; zeros follow up to the palette.
static_assert(kPageLines * kLineBytes == 0xD400);
static_assert(kPaletteOffset + 2 * kPaletteEntries == kGraphic6PageImageSize);

}  // namespace

void FillGraphic6PageImage(const IndexPlane& plane, const Palette& palette, int32_t colourCount,
                           int page, Graphic6PageImage& image) {
  std::fill(image.begin(), image.end(), uint8_t{0});
  WriteBsaveHeader(0xFA9F, image.data());

  for (int line = 0; line < kPageLines; ++line) {
    const uint8_t* row = plane[2 * line + page];
    uint8_t* out = image.data() + kPictureOffset + kLineBytes * line;
    for (int b = 0; b < kLineBytes; ++b) {
      out[b] = static_cast<uint8_t>(row[2 * b] << 4 | row[2 * b + 1]);
    }
  }

  // The entries from the colour count on stay black.
  WriteV9938Palette(palette, std::clamp(colourCount, 0, kPaletteEntries), image.data() + kPaletteOffset);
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
  return StagePages(paths, *pages, staged);
}

}  // namespace

const OutputWriter kGraphic6PageImageWriter{Paths, Stage};

}  // namespace pixolo
