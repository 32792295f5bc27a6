// The GRAPHIC 6 page images: MSX-BASIC BSAVE files of one display page's
// video memory in the V9938's 16-colour, 512-dot mode (BASIC's SCREEN 7),
// ".S70" for the even lines and, interlaced, ".S71" for the odd. Unlike the
// GRAPHIC 5 pages they hold 4 bits a dot and all 16 palette entries, so they
// show pictures of up to 16 colours exactly as converted.
#pragma once

#include <array>
#include <cstdint>

#include "outputs/output_writer.h"

namespace pixolo {

// A 7-byte BSAVE header and video memory 0x0000 to 0xFA9F of one page.
inline constexpr int kGraphic6PageImageSize = 64167;
using Graphic6PageImage = std::array<uint8_t, kGraphic6PageImageSize>;

// GRAPHIC 5 shows at most four colours; above that each converted file also
// gets GRAPHIC 6 page images.
inline bool WantsGraphic6PageImages(int32_t colourCount) { return colourCount > 4; }

// Fills all of `image` with page `page` (0 or 1): line l of the page is
// IndexPlane row 2l + page, two dots a byte, the left one in the high
// nibble. Palette entries 0 to colourCount - 1 are stored in the V9938's
// format at video address 0xFA80; the entries after them are black.
void FillGraphic6PageImage(const IndexPlane& plane, const Palette& palette, int32_t colourCount,
                           int page, Graphic6PageImage& image);

// Above four colours, base + ".S70" (page 0) and, interlaced, base + ".S71"
// (page 1); nothing at 2 to 4 colours. Both pages are built before either
// is staged.
extern const OutputWriter kGraphic6PageImageWriter;

}  // namespace pixolo
