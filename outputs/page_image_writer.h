// The GRAPHIC 5 page images: MSX-BASIC BSAVE files of one display page's
// video memory, ".S60" for the even lines and, interlaced, ".S61" for the odd.
#pragma once

#include "outputs/output_writer.h"

namespace pixolo {

inline constexpr int kPageImageSize = 30351;
// A byte of a GRAPHIC 5 page holds 4 dots, 2 bits each: two whole bytes of a
// GRAPHIC 6 page (4 bits a dot).
inline constexpr int kPageImageDotsPerByte = 4;

// base + ".S60" and, when interlaced, base + ".S61", made from the
// IndexPlane and the first four palette entries. Both pages are built before
// either is staged, so the two files always come from the same conversion.
extern const OutputWriter kPageImageWriter;

}  // namespace pixolo
