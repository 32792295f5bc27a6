// The palette search: the rule that chooses the palette entries.
//
// A palette is judged by every colour that dithering can show with it: each
// active entry and, for every two active entries, their midpoint and the two
// quarter mixes. Its cost is the sum over the histogram's bins of the bin's
// weight times the distance to the nearest of those colours.
//
// The search (RunPaletteSearch) is a descent over the entries. An entry
// search tries all 512 cube colours for one entry while the others stay
// fixed and keeps the first colour of least cost, so among equal costs the
// lowest cube colour wins. A pass searches the entries in increasing order;
// passes repeat until one leaves the table of midpoints of every two entries
// as it was after the pass before, or 32 passes have run. Entry 0 is active
// from the start and every other entry becomes active when the first search
// first reaches it; with colour 0 black entry 0 is never searched. Then the
// highest white entry moves to the last place; with white forced and none
// found, the first searched entry becomes white and a second search runs
// over the entries after it; the white placement follows once more.
//
// The driver here states that rule once. The entry search is given to it:
// the engine's (engine/palette_entry_search.h) costs only the trials that
// bounds cannot rule out, the plain one (engine/reference/palette_search.h)
// costs every trial in full; both find the same colour.
#pragma once

#include <array>
#include <cstdint>

#include "engine/planes.h"
#include "engine/vector_dispatch.h"

namespace pixolo {

using Levels = std::array<int32_t, 3>;  // red, green, blue, 0..7

inline int32_t CubeIndexOf(const Levels& levels) { return levels[0] * 64 + levels[1] * 8 + levels[2]; }
inline Levels LevelsOf(int32_t cubeIndex) { return {cubeIndex >> 6, (cubeIndex >> 3) & 7, cubeIndex & 7}; }

// One of the three mixes of two entries a and b that a palette shows, per
// channel (weightA * a + weightB * b) >> shift.
struct EntryMix {
  int32_t weightA, weightB, shift;
};
// The midpoint, three parts of a to one of b, and one part of a to three of b.
inline constexpr EntryMix kEntryMixes[3] = {{1, 1, 1}, {3, 1, 2}, {1, 3, 2}};

inline int32_t MixIndexOf(const Levels& a, const Levels& b, const EntryMix& mix) {
  Levels levels{};
  for (int32_t ch = 0; ch < 3; ++ch) levels[ch] = (mix.weightA * a[ch] + mix.weightB * b[ch]) >> mix.shift;
  return CubeIndexOf(levels);
}

// The settings the search reads.
struct PaletteSearchOptions {
  int32_t colourCount;   // entries searched, 2..16; the others stay black
  bool colourZeroBlack;  // entry 0 stays black and is not searched
  bool forceWhite;       // put white into the palette when the search found none
};

// The passes the first and the second (forced-white) search ran; 0 when the
// second did not run.
struct PaletteSearchPasses {
  int32_t first = 0;
  int32_t second = 0;
  bool operator==(const PaletteSearchPasses&) const = default;
};

// Which entries take part in the colours a palette shows.
using ActiveEntries = std::array<bool, kPaletteEntries>;

// The search for one entry's colour.
class PaletteEntrySearch {
 public:
  // The first cube colour of least palette cost for entry `entry` (which is
  // active), the other active entries fixed at their levels in `palette`.
  virtual int32_t BestColour(int32_t entry, const Palette& palette, const ActiveEntries& active) = 0;

 protected:
  ~PaletteEntrySearch() = default;
};

// The rule above: the levels of all 16 entries and their rgb8 colours into
// `palette`, with `search` as the entry search.
PaletteSearchPasses RunPaletteSearch(const PaletteSearchOptions& options, PaletteEntrySearch& search,
                                     Palette& palette);

// Working space of the engine's entry search, sized for every bin of the cube.
struct PaletteSearchSpace {
  // Distances from every cube colour to the bins an entry search looks at,
  // 16 bits wide, one row of n values per colour in turn (n the bin count
  // padded to a multiple of 16, the padding 0).
  alignas(32) int16_t binDistances[kCubeColours * kCubeColours];
  alignas(32) int16_t scaledWeights[kCubeColours];  // bin weights, scaled to 12 bits, rounded up
  alignas(32) int32_t weights[kCubeColours];        // bin weights as they are
  int32_t binCount;
};

// The stage: reads the bins' weights from `histogram` and the distances from
// `distanceTable`, and writes every entry of `palette`; `space` is its
// working space.
PaletteSearchPasses SearchPalette(const Histogram& histogram, const DistanceTable& distanceTable,
                                  const PaletteSearchOptions& options, PaletteSearchSpace& space,
                                  Palette& palette, VectorLevel level = BestVectorLevel());

}  // namespace pixolo
