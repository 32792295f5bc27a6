#include "outputs/page_image_writer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pixolo {

namespace {

constexpr int kPageLines = 212;
constexpr int kLineBytes = 128;
constexpr int kPictureOffset = 7;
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
  // BSAVE header: identifier, start 0x0000, end 0x7687, execution 0x0000.
  page[0] = 0xFE;
  page[3] = 0x87;
  page[4] = 0x76;

  for (int line = 0; line < kPageLines; ++line) {
    const uint8_t* row = converter.indexPlane()[2 * line + firstRow];
    uint8_t* out = page.data() + kPictureOffset + kLineBytes * line;
    for (int b = 0; b < kLineBytes; ++b) out[b] = PackDots(row + 4 * b);
  }

  // V9938 palette format: 0RRR0BBB, then 00000GGG.
  for (int k = 0; k < kStoredPaletteEntries; ++k) {
    const auto& levels = converter.palette()[static_cast<std::size_t>(k)].levels;
    page[kPaletteOffset + 2 * k] = static_cast<uint8_t>(levels[0] * 16 + levels[2]);
    page[kPaletteOffset + 2 * k + 1] = static_cast<uint8_t>(levels[1]);
  }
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

  const std::vector<std::string> paths = Paths(base, converter.settings());
  for (std::size_t page = 0; page < paths.size(); ++page) {
    const WriteResult result = staged.Stage(paths[page], pages[page].data(), kPageImageSize);
    if (!result.ok()) return result;
  }
  return {};
}

}  // namespace

const OutputWriter kPageImageWriter{Paths, Stage};

}  // namespace pixolo
