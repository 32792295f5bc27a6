#include "outputs/page_image_writer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "outputs/bsave_page.h"

namespace pixolo {

namespace {

constexpr int kPageLines = 212;
constexpr int kLineBytes = 128;
constexpr int kPictureOffset = kBsaveHeaderSize;
// Video address 0x7680, where GRAPHIC 5 keeps the palette.
constexpr int kPaletteOffset = 30343;
constexpr int kStoredPaletteEntries = 4;

using PageBuffer = std::array<uint8_t, kPageImageSize>;

// Four dots, leftmost in the highest bits. Indices above 3 spill into the
// dot on their left; only the low 8 bits of the sum are kept.
uint8_t PackDots(const uint8_t* dots) {
  const int sum = dots[0] * 64 + dots[1] * 16 + dots[2] * 4 + dots[3];
  return static_cast<uint8_t>(sum & 0xFF);
}

void FillPage(const ImageConverter& converter, int firstRow, PageBuffer& page) {
  WriteBsaveHeader(0x7687, page.data());

  for (int line = 0; line < kPageLines; ++line) {
    const uint8_t* row = converter.indexPlane()[2 * line + firstRow];
    uint8_t* out = page.data() + kPictureOffset + kLineBytes * line;
    for (int b = 0; b < kLineBytes; ++b) out[b] = PackDots(row + 4 * b);
  }

  WriteV9938Palette(converter.palette(), kStoredPaletteEntries, page.data() + kPaletteOffset);
}

std::vector<std::string> Paths(const std::string& base, const ConversionSettings& settings) {
  if (settings.interlace) return {base + ".S60", base + ".S61"};
  return {base + ".S60"};
}

WriteResult Stage(const ImageConverter& converter, const std::string& base, StagedFiles& staged) {
  static_assert(kPictureOffset + kPageLines * kLineBytes + 3200 == kPaletteOffset);
  static_assert(kPaletteOffset + 2 * kStoredPaletteEntries == kPageImageSize);
  std::array<PageBuffer, 2> pages{};
  FillPage(converter, 0, pages[0]);
  FillPage(converter, 1, pages[1]);

  return StagePages(Paths(base, converter.settings()), pages, staged);
}

}  // namespace

const OutputWriter kPageImageWriter{Paths, Stage};

}  // namespace pixolo
