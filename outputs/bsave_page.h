// What the GRAPHIC 5 and GRAPHIC 6 page images share: each is an MSX-BASIC
// BSAVE file of one display page's video memory, a 7-byte header and then
// the memory, with the palette where the V9938 keeps it in that mode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/planes.h"
#include "files/staged_files.h"

namespace pixolo {

inline constexpr int kBsaveHeaderSize = 7;

// The header of a BSAVE file of video memory 0x0000 to `end`, at `file`:
// identifier 0xFE, start 0x0000, end, execution 0x0000.
void WriteBsaveHeader(uint16_t end, uint8_t* file);

// Palette entries 0 to count - 1 at `out`, two bytes each in the V9938's
// format: 0RRR0BBB, then 00000GGG.
void WriteV9938Palette(const Palette& palette, int count, uint8_t* out);

// Stages pages[p] under paths[p] for each of `paths` (one or two), in order.
// Stops at the first page that cannot be staged and returns its failure.
template <typename Page>
WriteResult StagePages(const std::vector<std::string>& paths, const std::array<Page, 2>& pages,
                       StagedFiles& staged) {
  for (std::size_t page = 0; page < paths.size(); ++page) {
    const WriteResult result =
        staged.Stage(paths[page], pages[page].data(), static_cast<int32_t>(pages[page].size()));
    if (!result.ok()) return result;
  }
  return {};
}

}  // namespace pixolo
