#include "outputs/bsave_page.h"

#include <algorithm>

namespace pixolo {

void WriteBsaveHeader(uint16_t end, uint8_t* file) {
  const uint8_t header[kBsaveHeaderSize] = {
      0xFE, 0x00, 0x00, static_cast<uint8_t>(end & 0xFF), static_cast<uint8_t>(end >> 8), 0x00, 0x00};
  std::copy(header, header + kBsaveHeaderSize, file);
}

void WriteV9938Palette(const Palette& palette, int count, uint8_t* out) {
  for (int k = 0; k < count; ++k) {
    const auto& levels = palette[static_cast<std::size_t>(k)].levels;
    out[2 * k] = static_cast<uint8_t>(levels[0] * 16 + levels[2]);
    out[2 * k + 1] = static_cast<uint8_t>(levels[1]);
  }
}

}  // namespace pixolo
