// The tile fill with AVX2, exactly as reference::FillTiles: the same
// candidates from the same walk (ForEachMixCandidate), searched for eight
// targets at a time over lists of the candidates that can win in a part of
// the target space. Compiled with -mavx2: nothing here may be called unless
// the processor has AVX2 (see vector_dispatch.cpp).
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <limits>

#include "engine/tile_fill.h"

namespace pixolo {

namespace {

// The candidates of one search, walked once ahead: their mix colours in walk
// order, each colour only at its first candidate (a later candidate of the
// same colour has the same error and never replaces the first). Red and
// green are kept as a pair of 16-bit values, blue beside a 0.
class CandidateTable {
 public:
  // Each colour is listed once: the entries' own colours (every level of a
  // pair of one entry, the end levels of any pair) and at most 15 levels
  // strictly inside each of the 120 pairs of two entries.
  static constexpr int32_t kMaxCandidates = kPaletteEntries + kPaletteEntries * (kPaletteEntries - 1) / 2 * 15;
  // A candidate's error and place in the walk form one key, 2048 error +
  // place: errors stay below 3 * 511^2 < 2^20, places below 2048.
  static constexpr int32_t kPlaces = 2048;
  static_assert(kMaxCandidates <= kPlaces);

  void Build(const TileFillInput& input, const TileBlocks& blocks, int32_t divisor) {
    count_ = 0;
    // Colours already listed: an open-addressed set of packed colours.
    constexpr int32_t kSlots = 8192;
    int32_t seen[kSlots];
    for (int32_t& slot : seen) slot = -1;
    // Each new colour is listed at its first candidate.
    auto list = [&](const MixCandidate& candidate, const int32_t (&mix)[3]) {
      const int32_t key = mix[0] << 18 | mix[1] << 9 | mix[2];  // each at most 510
      uint32_t slot = (static_cast<uint32_t>(key) * 2654435761u) >> 19;
      while (seen[slot] >= 0 && seen[slot] != key) slot = (slot + 1) & (kSlots - 1);
      if (seen[slot] == key) return;
      seen[slot] = key;
      redGreen_[count_] = mix[0] | mix[1] << 16;
      blue_[count_] = mix[2];
      mixes_[count_] = {static_cast<uint8_t>(candidate.first),
                        static_cast<uint8_t>(candidate.second),
                        static_cast<uint8_t>(candidate.level)};
      scaledRedGreen_[count_] = (mix[0] | mix[1] << 16) << 6;
      scaledBlue_[count_] = mix[2] << 6;
      base_[count_] =
          static_cast<uint32_t>(mix[0] * mix[0] + mix[1] * mix[1] + mix[2] * mix[2]) * kPlaces +
          static_cast<uint32_t>(count_);
      ++count_;
    };
    ForEachMixCandidate(input, blocks, divisor, list);
    // Padding up to a multiple of eight with copies of the first candidate,
    // for the lists made straight from the table.
    for (int32_t n = count_; n < ((count_ + 7) & ~7); ++n) {
      redGreen_[n] = redGreen_[0];
      blue_[n] = blue_[0];
    }
  }

  int32_t count() const { return count_; }
  const int32_t* redGreens() const { return redGreen_; }
  const int32_t* blues() const { return blue_; }
  int32_t level(int32_t n) const { return mixes_[n].level; }
  MixCandidate mix(int32_t n) const { return {mixes_[n].first, mixes_[n].second, mixes_[n].level}; }

  // The place in the walk held by a key that Nearest returned.
  static int32_t PlaceOf(uint32_t key) { return static_cast<int32_t>(key & (kPlaces - 1)); }

  // For eight targets per vector, one per 32-bit lane (red and green as
  // 16-bit halves, blue beside a 0, channel values at most 510): the least
  // key over the candidates of `list`, that is the least error and among
  // equal errors the earliest place in the walk.
  //
  // key = 2048 |t - c|^2 + place = 2048 |t|^2 + (2048 |c|^2 + place)
  // - madd(64 t, 64 c). Every product and pair sum of madd fits in 32 bits
  // (64 * 510 < 2^15); the sums around them may wrap, but the key is below
  // 2^32 and the key less 2048 |t|^2, which the loop compares, lies within
  // +-2^31, so both come out exact.
  template <int kVectors>
  void Nearest(const uint16_t* list, int32_t length, const __m256i (&redGreen)[kVectors],
                           const __m256i (&blue)[kVectors], __m256i (&keys)[kVectors]) const {
    // Independent chains of minima, more of them for fewer vectors.
    constexpr int kChains = kVectors == 1 ? 4 : kVectors == 2 ? 2 : 1;
    __m256i scaledRedGreen[kVectors], scaledBlue[kVectors], least[kChains][kVectors];
    for (int v = 0; v < kVectors; ++v) {
      scaledRedGreen[v] = _mm256_slli_epi16(redGreen[v], 6);
      scaledBlue[v] = _mm256_slli_epi16(blue[v], 6);
      for (int chain = 0; chain < kChains; ++chain)
        least[chain][v] = _mm256_set1_epi32(std::numeric_limits<int32_t>::max());
    }
    auto step = [&](int32_t n, __m256i(&into)[kVectors]) {
      const __m256i candidateRedGreen = _mm256_set1_epi32(scaledRedGreen_[n]);
      const __m256i candidateBlue = _mm256_set1_epi32(scaledBlue_[n]);
      const __m256i base = _mm256_set1_epi32(static_cast<int32_t>(base_[n]));
      for (int v = 0; v < kVectors; ++v) {
        const __m256i cross = _mm256_add_epi32(_mm256_madd_epi16(scaledRedGreen[v], candidateRedGreen),
                                               _mm256_madd_epi16(scaledBlue[v], candidateBlue));
        into[v] = _mm256_min_epi32(_mm256_sub_epi32(base, cross), into[v]);
      }
    };
    int32_t m = 0;
    for (; m + kChains <= length; m += kChains) {
      for (int chain = 0; chain < kChains; ++chain) step(list[m + chain], least[chain]);
    }
    for (; m < length; ++m) step(list[m], least[0]);
    for (int v = 0; v < kVectors; ++v) {
      __m256i best = least[0][v];
      for (int chain = 1; chain < kChains; ++chain) best = _mm256_min_epi32(best, least[chain][v]);
      const __m256i square = _mm256_slli_epi32(
          _mm256_add_epi32(_mm256_madd_epi16(redGreen[v], redGreen[v]), _mm256_madd_epi16(blue[v], blue[v])), 11);
      keys[v] = _mm256_add_epi32(best, square);
    }
  }

 private:
  struct PackedMix {
    uint8_t first, second, level;
  };
  int32_t count_ = 0;
  alignas(32) int32_t redGreen_[kMaxCandidates + 8];
  alignas(32) int32_t blue_[kMaxCandidates + 8];
  // 64 c (64 * 510 < 2^15) and 2048 |c|^2 + place, for Nearest.
  int32_t scaledRedGreen_[kMaxCandidates];
  int32_t scaledBlue_[kMaxCandidates];
  uint32_t base_[kMaxCandidates];
  PackedMix mixes_[kMaxCandidates];
};

// For each 8-bit mask, the lanes of its set bits in order, a byte each: the
// permutation that packs the chosen lanes of a vector to its front.
constexpr std::array<uint64_t, 256> MakeLeftPacks() {
  std::array<uint64_t, 256> packs{};
  for (uint32_t mask = 0; mask < 256; ++mask) {
    int32_t at = 0;
    for (uint32_t lane = 0; lane < 8; ++lane) {
      if ((mask >> lane & 1) != 0) packs[mask] |= static_cast<uint64_t>(lane) << (8 * at++);
    }
  }
  return packs;
}
constexpr std::array<uint64_t, 256> kLeftPacks = MakeLeftPacks();

inline __m256i LeftPacked(__m256i values, uint32_t mask) {
  const __m256i order = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<int64_t>(kLeftPacks[mask])));
  return _mm256_permutevar8x32_epi32(values, order);
}

inline __m256i Load(const int32_t* from) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(from));
}

// Grid g of the cells below starts a cell every 2^(5 + g).
constexpr int32_t kFirstShift = 5;

// The number of cells of the first `grids` grids over targets up to
// `largestTarget`.
constexpr int32_t CellCount(int32_t largestTarget, int32_t grids) {
  int32_t count = 0;
  for (int32_t grid = 0; grid < grids; ++grid) {
    const int32_t side = (largestTarget >> (kFirstShift + grid)) + 1;
    count += side * side * side;
  }
  return count;
}

// Lists of the candidates that can be nearest to some target inside a cell.
//
// A cell is a box of the target space. Grid g (the first one or two grids)
// has cells of side 2 W starting every W = 2^(5 + g) in each channel, so
// neighbouring cells overlap by half and a box of targets that crosses at
// most one multiple of W per channel lies inside one cell. A cell's list is
// made on first use: every candidate, in walk order, less those that the
// rival d (the candidate of least largest squared distance to the cell) is
// strictly nearer to at every point of the cell.
//
// The list keeps the answer w for any target t in the cell, the candidate of
// least key (least error, and among equal errors the earliest place): w's
// error at t is at most d's, so d is not strictly nearer to it at t. The
// search over a list takes the least key over its candidates, so with w
// among them it finds w: the same candidate as the walk over all
// candidates, equal errors included, whichever cell or list was used. (The
// rival also drops every candidate whose least distance to the cell exceeds
// d's largest one.)
class CellLists {
 public:
  static constexpr int32_t kMostGrids = 2;
  // A list: its place in the entries and its length, in one word; 0 for a
  // list not made yet (no list is empty).
  static constexpr int32_t kLengthBits = 12;
  static constexpr int32_t kEntries =
      static_cast<int32_t>(sizeof(TileFillSpace::entries) / sizeof(uint16_t));
  static_assert(CandidateTable::kMaxCandidates < (1 << kLengthBits));
  static_assert(kEntries <= (1 << (32 - kLengthBits)));
  static_assert(CellCount(510, 2) <=
                static_cast<int32_t>(sizeof(TileFillSpace::cells[0]) / sizeof(uint32_t)));

  // The entries are shared by the two searches' lists; `used` counts those
  // taken.
  struct Entries {
    uint16_t* entries;
    int32_t used;
  };
  // `largestTarget` is the largest channel value of a target, 255 or 510:
  // every grid then has a power of 2 of starts per channel. `everything` is
  // the list of all the table's places; `grids` (1 or 2) the number of
  // grids with lists.
  void Start(const CandidateTable& table, uint32_t* cells, Entries& entries, uint32_t everything,
             int32_t largestTarget, int32_t grids) {
    table_ = &table;
    cells_ = cells;
    entries_ = &entries;
    everything_ = everything;
    largestTarget_ = largestTarget;
    grids_ = grids;
    for (int32_t grid = 0; grid < grids; ++grid) {
      const int32_t side = (largestTarget >> (kFirstShift + grid)) + 1;
      sideBits_[grid] = __builtin_ctz(static_cast<uint32_t>(side));
      gridOffset_[grid] = CellCount(largestTarget, grid);
    }
    for (int32_t n = 0; n < CellCount(largestTarget, grids); ++n) cells_[n] = 0;
  }

  // Whether the box `low`..`high` (red, green, blue in lanes 0 to 2) lies
  // inside the cell of `grid` that starts at the box's low end rounded down
  // to the grid's spacing.
  static bool Inside(int32_t grid, __m128i low, __m128i high) {
    const __m128i shift = _mm_cvtsi32_si128(kFirstShift + grid);
    const __m128i span = _mm_sub_epi32(_mm_srl_epi32(high, shift), _mm_srl_epi32(low, shift));
    return (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(span, _mm_set1_epi32(2)))) & 7) == 7;
  }

  // The list of the smallest cell with a list that holds the box
  // `low`..`high`, else the list of every candidate.
  const uint16_t* ListFor(__m128i low, __m128i high, int32_t& length) {
    uint32_t list = everything_;
    for (int32_t grid = 0; grid < grids_; ++grid) {
      if (!Inside(grid, low, high)) continue;
      const __m128i start = _mm_srl_epi32(low, _mm_cvtsi32_si128(kFirstShift + grid));
      const int32_t starts[3] = {_mm_cvtsi128_si32(start), _mm_extract_epi32(start, 1), _mm_extract_epi32(start, 2)};
      uint32_t& cell = cells_[CellIndex(grid, starts)];
      // A list is never longer than the table; eight more for the packing.
      // When the entries run out, the list of every candidate stands in.
      if (cell == 0 && entries_->used + table_->count() + 8 <= kEntries) cell = Make(grid, starts);
      if (cell != 0) list = cell;
      break;
    }
    length = static_cast<int32_t>(list & ((1u << kLengthBits) - 1));
    return entries_->entries + (list >> kLengthBits);
  }

 private:
  int32_t CellIndex(int32_t grid, const int32_t (&start)[3]) const {
    return gridOffset_[grid] + (start[0] << 2 * sideBits_[grid] | start[1] << sideBits_[grid] | start[2]);
  }

  uint32_t Make(int32_t grid, const int32_t (&start)[3]);

  const CandidateTable* table_ = nullptr;
  uint32_t* cells_ = nullptr;
  Entries* entries_ = nullptr;
  uint32_t everything_ = 0;
  int32_t largestTarget_ = 0;
  int32_t grids_ = 0;
  int32_t gridOffset_[kMostGrids] = {};
  int32_t sideBits_[kMostGrids] = {};
};

// Makes the list of a cell (see the class comment).
uint32_t CellLists::Make(int32_t grid, const int32_t (&start)[3]) {
  const int32_t shift = kFirstShift + grid;
  int32_t low[3], high[3];
  for (int c = 0; c < 3; ++c) {
    low[c] = start[c] << shift;
    const int32_t end = low[c] + (2 << shift) - 1;
    high[c] = end < largestTarget_ ? end : largestTarget_;
  }
  // Red and green as 16-bit halves, blue beside a 0, like the candidates.
  const __m256i lowRedGreen = _mm256_set1_epi32(low[0] | low[1] << 16);
  const __m256i highRedGreen = _mm256_set1_epi32(high[0] | high[1] << 16);
  const __m256i lowBlue = _mm256_set1_epi32(low[2]);
  const __m256i highBlue = _mm256_set1_epi32(high[2]);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);

  // The candidates, padded to a multiple of eight with copies of the first.
  const int32_t count = table_->count();
  const int32_t padded = (count + 7) & ~7;
  const int32_t* const redGreen = table_->redGreens();
  const int32_t* const blue = table_->blues();

  // The rival: the least key largest squared distance << 12 | place (a
  // channel's largest distance is to the farther end, max(high - v,
  // v - low)).
  __m256i least = _mm256_set1_epi32(-1);
  for (int32_t m = 0; m < padded; m += 8) {
    const __m256i rg = Load(redGreen + m), b = Load(blue + m);
    const __m256i farRedGreen =
        _mm256_max_epi16(_mm256_sub_epi16(highRedGreen, rg), _mm256_sub_epi16(rg, lowRedGreen));
    const __m256i farBlue = _mm256_max_epi16(_mm256_sub_epi16(highBlue, b), _mm256_sub_epi16(b, lowBlue));
    const __m256i distance =
        _mm256_add_epi32(_mm256_madd_epi16(farRedGreen, farRedGreen), _mm256_madd_epi16(farBlue, farBlue));
    least = _mm256_min_epu32(
        least, _mm256_or_si256(_mm256_slli_epi32(distance, 12), _mm256_add_epi32(lanes, _mm256_set1_epi32(m))));
  }
  __m128i least4 = _mm_min_epu32(_mm256_castsi256_si128(least), _mm256_extracti128_si256(least, 1));
  least4 = _mm_min_epu32(least4, _mm_shuffle_epi32(least4, 0x4E));
  least4 = _mm_min_epu32(least4, _mm_shuffle_epi32(least4, 0xB1));
  const int32_t rival = _mm_cvtsi128_si32(least4) & 0xFFF;
  const __m256i rivalRedGreen = _mm256_set1_epi32(redGreen[rival]);
  const __m256i rivalBlue = _mm256_set1_epi32(blue[rival]);

  // The candidates c that the rival d is not strictly nearer to at every
  // point t of the cell, that is where the least over the cell of
  // |t - c|^2 - |t - d|^2 = sum over channels of (d - c) (2t - c - d), at
  // t = low where d > c, else high, is not above 0. Their places go to the
  // entries, in order.
  const int32_t first = entries_->used;
  uint16_t* const out = entries_->entries + first;
  int32_t length = 0;
  for (int32_t m = 0; m < padded; m += 8) {
    const __m256i rg = Load(redGreen + m), b = Load(blue + m);
    const __m256i stepRedGreen = _mm256_sub_epi16(rivalRedGreen, rg);
    const __m256i stepBlue = _mm256_sub_epi16(rivalBlue, b);
    const __m256i cornerRedGreen =
        _mm256_blendv_epi8(highRedGreen, lowRedGreen, _mm256_cmpgt_epi16(stepRedGreen, zero));
    const __m256i cornerBlue = _mm256_blendv_epi8(highBlue, lowBlue, _mm256_cmpgt_epi16(stepBlue, zero));
    const __m256i spanRedGreen =
        _mm256_sub_epi16(_mm256_sub_epi16(_mm256_add_epi16(cornerRedGreen, cornerRedGreen), rg), rivalRedGreen);
    const __m256i spanBlue = _mm256_sub_epi16(_mm256_sub_epi16(_mm256_add_epi16(cornerBlue, cornerBlue), b), rivalBlue);
    const __m256i gap =
        _mm256_add_epi32(_mm256_madd_epi16(stepRedGreen, spanRedGreen), _mm256_madd_epi16(stepBlue, spanBlue));
    uint32_t mask = ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(gap, zero)))) & 0xFF;
    if (count - m < 8) mask &= (1u << (count - m)) - 1;
    const __m256i packed = LeftPacked(_mm256_add_epi32(lanes, _mm256_set1_epi32(m)), mask);
    // Places are below 2048: pack them to 16 bits and store all eight.
    const __m256i halves = _mm256_permute4x64_epi64(_mm256_packus_epi32(packed, packed), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + length), _mm256_castsi256_si128(halves));
    length += __builtin_popcount(mask);
  }
  entries_->used += length;
  return static_cast<uint32_t>(first) << kLengthBits | static_cast<uint32_t>(length);
}

// A block's mean colour, its flatness count (the channel samples within 32
// of the mean) and, for each two lines, a nibble per dot whose bits red,
// green and blue tell that the channel differs from the mean by more than
// 4. Nibbles 0 to 7 hold the dots (line, column) (0, 0), (0, 2), (1, 0),
// (1, 2), (0, 1), (0, 3), (1, 1), (1, 3) of the two lines: the order in
// which the packed comparisons of two dots per vector come out.
struct BlockStats {
  __m128i mean;  // red, green, blue and the contrast's mean
  int32_t flat;
  uint32_t far[2];
};

template <int32_t kLines>
void MeasureBlock(const WorkGrid& grid, int32_t y0, int32_t x0, BlockStats& stats) {
  // Two dots per vector, red, green, blue and contrast each.
  __m256i dots[2 * kLines];
  __m256i sum = _mm256_setzero_si256();
  for (int32_t dy = 0; dy < kLines; ++dy) {
    dots[2 * dy] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(grid[y0 + dy][x0]));
    dots[2 * dy + 1] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(grid[y0 + dy][x0 + 2]));
    sum = _mm256_add_epi32(sum, _mm256_add_epi32(dots[2 * dy], dots[2 * dy + 1]));
  }
  // The sums are not negative; 4 x H dots is 16 or 8.
  const __m128i total = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  stats.mean = _mm_srli_epi32(total, kLines == 4 ? 4 : 3);
  const __m256i meanVector = _mm256_broadcastsi128_si256(stats.mean);
  stats.flat = 0;
  stats.far[1] = 0;
  for (int32_t half = 0; half < kLines / 2; ++half) {
    // The distances of two lines as bytes (at most 255), packed in the
    // nibble order above.
    __m256i distances[4];
    for (int32_t k = 0; k < 4; ++k)
      distances[k] = _mm256_abs_epi32(_mm256_sub_epi32(dots[4 * half + k], meanVector));
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(distances[0], distances[1]),
                                              _mm256_packs_epi32(distances[2], distances[3]));
    const __m256i within = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, _mm256_set1_epi8(kFlatSampleDistance)), bytes);
    const __m256i near = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, _mm256_set1_epi8(kNearSampleDistance)), bytes);
    // The contrast bits (bit 3 of each nibble) are left out.
    stats.flat += __builtin_popcount(static_cast<uint32_t>(_mm256_movemask_epi8(within)) & 0x77777777u);
    stats.far[half] = ~static_cast<uint32_t>(_mm256_movemask_epi8(near));
  }
}

// The tile fill with AVX2, for blocks of kLines lines. Flat blocks of a
// block row wait, up to eight, as long as their means fit in one cell, and
// their block means are searched together, a block per lane. The dot pairs
// of the blocks that a mix matched are searched a block per vector, up to
// three blocks at once as long as all their targets fit in one cell. The
// blocks are laid out when their row is done.
template <int32_t kLines>
class TileFiller {
 public:
  TileFiller(const TileFillInput& input, const TileBlocks& blocks, TileFillSpace& space,
             DotPlane& tilePlane)
      : input_(input), blocks_(blocks), tilePlane_(tilePlane), levels_(blocks.levels) {
    blockTable_.Build(input, blocks, levels_);
    pairTable_.Build(input, blocks, levels_ / 2);
    for (int32_t n = 0; n < blockTable_.count(); ++n)
      mixed_[n] = static_cast<uint8_t>(blockTable_.level(n) != 0 && blockTable_.level(n) != levels_);
    // Per dot-pair candidate: its first entry, first ^ second, and from bit
    // 16 the cells of its level's pattern.
    for (int32_t n = 0; n < pairTable_.count(); ++n) {
      const MixCandidate mix = pairTable_.mix(n);
      uint32_t cells = 0;
      for (int32_t cell = 0; cell < 16; ++cell)
        cells |= static_cast<uint32_t>(input.patternTable[mix.level][cell] == 1) << cell;
      layWords_[n] = static_cast<uint32_t>(mix.first) | static_cast<uint32_t>(mix.first ^ mix.second) << 4 | cells << 16;
    }
    const int32_t longest = blockTable_.count() > pairTable_.count() ? blockTable_.count() : pairTable_.count();
    entries_ = {space.entries, longest};
    for (int32_t n = 0; n < entries_.used; ++n) space.entries[n] = static_cast<uint16_t>(n);
    // Block means are at most 255, dot-pair sums at most 510. Block means
    // wait only while they fit in a cell of the first grid, so their lists
    // need one grid; a block's dot pairs may spread wider, over two.
    blockLists_.Start(blockTable_, space.cells[0], entries_, static_cast<uint32_t>(blockTable_.count()), 255, 1);
    pairLists_.Start(pairTable_, space.cells[1], entries_, static_cast<uint32_t>(pairTable_.count()), 510, 2);
  }

  void Run() {
    for (int32_t y0 = 0; y0 < input_.size.height; y0 += kLines) {
      for (int32_t x0 = 0; x0 < input_.size.width; x0 += kTileBlockWidth) {
        BlockStats stats;
        MeasureBlock<kLines>(input_.workGrid, y0, x0, stats);
        if (stats.flat < blocks_.flatMinimum) continue;
        if (waiting_ > 0) {
          const __m128i low = _mm_min_epi32(low_, stats.mean), high = _mm_max_epi32(high_, stats.mean);
          if (waiting_ == 8 || !CellLists::Inside(0, low, high)) {
            SearchMeans(y0);
          } else {
            low_ = low;
            high_ = high;
          }
        }
        const int32_t redGreen = _mm_cvtsi128_si32(_mm_packus_epi32(stats.mean, stats.mean));
        const int32_t blue = _mm_extract_epi32(stats.mean, 2);
        if (waiting_ == 0) {
          // The lanes past the last waiting block repeat the first.
          low_ = high_ = stats.mean;
          _mm256_store_si256(reinterpret_cast<__m256i*>(redGreen_), _mm256_set1_epi32(redGreen));
          _mm256_store_si256(reinterpret_cast<__m256i*>(blue_), _mm256_set1_epi32(blue));
        }
        column_[waiting_] = x0;
        far_[waiting_][0] = stats.far[0];
        far_[waiting_][1] = stats.far[1];
        redGreen_[waiting_] = redGreen;
        blue_[waiting_] = blue;
        ++waiting_;
      }
      if (waiting_ > 0) SearchMeans(y0);
      if (grouped_ > 0) SearchGroup();
      for (int32_t n = 0; n < chosenCount_; ++n) Lay(y0, chosen_[n]);
      chosenCount_ = 0;
    }
  }

 private:
  // The dot pairs of a block as search targets: lane 4 * pair + line (lines
  // repeat in blocks of two lines), red and green as 16-bit halves, blue
  // beside a 0; the box that holds them; where the block lies and its far
  // flags.
  struct DotPairs {
    __m256i redGreen, blue;
    __m128i low, high;
    int32_t x0;
    uint32_t far[2];
  };
  // A block whose dot pairs have chosen their mixes: the keys, lane as in
  // DotPairs.
  struct Chosen {
    __m256i keys;
    int32_t x0;
    uint32_t far[2];
  };

  // Searches the block means of the waiting blocks of row `y0` and the dot
  // pairs of those that a mix matched.
  void SearchMeans(int32_t y0) {
    int32_t length = 0;
    const uint16_t* list = blockLists_.ListFor(low_, high_, length);
    const __m256i means[1] = {_mm256_load_si256(reinterpret_cast<const __m256i*>(redGreen_))};
    const __m256i meanBlues[1] = {_mm256_load_si256(reinterpret_cast<const __m256i*>(blue_))};
    __m256i meanKeys[1];
    blockTable_.Nearest(list, length, means, meanBlues, meanKeys);
    alignas(32) uint32_t keys[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(keys), meanKeys[0]);
    uint32_t mixed = 0;
    for (int32_t b = 0; b < waiting_; ++b) mixed |= static_cast<uint32_t>(mixed_[CandidateTable::PlaceOf(keys[b])]) << b;
    waiting_ = 0;
    for (; mixed != 0; mixed &= mixed - 1) {
      const int32_t b = __builtin_ctz(mixed);
      Prepare(y0, column_[b], far_[b], group_[grouped_]);
      Group();
    }
  }

  // The dot-pair sums of the block at (y0, x0) as targets.
  void Prepare(int32_t y0, int32_t x0, const uint32_t (&far)[2], DotPairs& pairs) const {
    // Each block line's sums, left pair in the low half.
    __m256i sums[4];
    for (int32_t dy = 0; dy < 4; ++dy) {
      const int32_t* row = input_.workGrid[y0 + dy % kLines][x0];
      const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
      const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 8));
      sums[dy] = _mm256_add_epi32(_mm256_permute2x128_si256(left, right, 0x20),
                                  _mm256_permute2x128_si256(left, right, 0x31));
    }
    const __m256i least = _mm256_min_epi32(_mm256_min_epi32(sums[0], sums[1]), _mm256_min_epi32(sums[2], sums[3]));
    const __m256i most = _mm256_max_epi32(_mm256_max_epi32(sums[0], sums[1]), _mm256_max_epi32(sums[2], sums[3]));
    pairs.low = _mm_min_epi32(_mm256_castsi256_si128(least), _mm256_extracti128_si256(least, 1));
    pairs.high = _mm_max_epi32(_mm256_castsi256_si128(most), _mm256_extracti128_si256(most, 1));
    // Red and green from the even words of the packed sums (at most 510),
    // blue from the odd ones.
    const __m256 upper = _mm256_castsi256_ps(_mm256_packus_epi32(sums[0], sums[1]));
    const __m256 lower = _mm256_castsi256_ps(_mm256_packus_epi32(sums[2], sums[3]));
    pairs.redGreen = _mm256_castps_si256(_mm256_shuffle_ps(upper, lower, 0x88));
    pairs.blue = _mm256_and_si256(_mm256_castps_si256(_mm256_shuffle_ps(upper, lower, 0xDD)), _mm256_set1_epi32(0xFFFF));
    pairs.x0 = x0;
    pairs.far[0] = far[0];
    pairs.far[1] = far[1];
  }

  // Takes the block just prepared in the group's next slot into the group,
  // first searching the group without it when its targets would not fit in
  // one cell with the others.
  void Group() {
    int32_t added = grouped_;
    if (added > 0) {
      const __m128i low = _mm_min_epi32(groupLow_, group_[added].low);
      const __m128i high = _mm_max_epi32(groupHigh_, group_[added].high);
      if (CellLists::Inside(0, low, high)) {
        groupLow_ = low;
        groupHigh_ = high;
      } else {
        SearchGroup();
        group_[0] = group_[added];
        added = 0;
      }
    }
    if (added == 0) {
      groupLow_ = group_[0].low;
      groupHigh_ = group_[0].high;
    }
    grouped_ = added + 1;
    if (grouped_ == kGroup) SearchGroup();
  }

  // Searches the dot pairs of the group's blocks over the list of a cell
  // that holds all their targets.
  void SearchGroup() {
    int32_t length = 0;
    const uint16_t* list = pairLists_.ListFor(groupLow_, groupHigh_, length);
    if (grouped_ == 1) SearchGroupOf<1>(list, length);
    if (grouped_ == 2) SearchGroupOf<2>(list, length);
    if (grouped_ == 3) SearchGroupOf<3>(list, length);
    grouped_ = 0;
  }

  template <int kCount>
  void SearchGroupOf(const uint16_t* list, int32_t length) {
    __m256i redGreen[kCount], blue[kCount], keys[kCount];
    for (int b = 0; b < kCount; ++b) {
      redGreen[b] = group_[b].redGreen;
      blue[b] = group_[b].blue;
    }
    pairTable_.Nearest(list, length, redGreen, blue, keys);
    for (int b = 0; b < kCount; ++b) chosen_[chosenCount_++] = {keys[b], group_[b].x0, {group_[b].far[0], group_[b].far[1]}};
  }

  // Lays out a block of row `y0` with the mixes its dot pairs chose.
  void Lay(int32_t y0, const Chosen& block) {
    alignas(32) uint32_t words[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(words), block.keys);
    for (uint32_t& word : words) word = layWords_[CandidateTable::PlaceOf(word)];
    const __m256i laneWords = _mm256_load_si256(reinterpret_cast<const __m256i*>(words));
    // Two block lines per vector, a dot per lane: cell n = 4 * line + column
    // takes the word of lane 4 * (column / 2) + line, and its pattern bit
    // 16 + n.
    for (int32_t half = 0; half < kLines / 2; ++half) {
      const __m256i word = _mm256_permutevar8x32_epi32(
          laneWords, half == 0 ? _mm256_setr_epi32(0, 0, 4, 4, 1, 1, 5, 5) : _mm256_setr_epi32(2, 2, 6, 6, 3, 3, 7, 7));
      const __m256i toTop =
          half == 0 ? _mm256_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8) : _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
      const __m256i second = _mm256_srai_epi32(_mm256_sllv_epi32(word, toTop), 31);
      const __m256i nibble = _mm256_set1_epi32(0xF);
      const __m256i entry = _mm256_xor_si256(_mm256_and_si256(word, nibble),
                                             _mm256_and_si256(second, _mm256_and_si256(_mm256_srli_epi32(word, 4), nibble)));
      // Dots near the block mean: the red, green and blue bits of their far
      // nibble are 0.
      const __m256i nibbleShifts = _mm256_setr_epi32(0, 16, 4, 20, 8, 24, 12, 28);
      const __m256i farBits = _mm256_and_si256(
          _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int32_t>(block.far[half])), nibbleShifts),
          _mm256_set1_epi32(7));
      const __m256i near = _mm256_cmpeq_epi32(farBits, _mm256_setzero_si256());
      const __m256i value = _mm256_and_si256(_mm256_or_si256(entry, _mm256_set1_epi32(256)), near);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&tilePlane_[y0 + 2 * half][block.x0]),
                       _mm256_castsi256_si128(value));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&tilePlane_[y0 + 2 * half + 1][block.x0]),
                       _mm256_extracti128_si256(value, 1));
    }
  }

  static constexpr int32_t kGroup = 3;

  const TileFillInput& input_;
  const TileBlocks blocks_;
  DotPlane& tilePlane_;
  const int32_t levels_;
  CandidateTable blockTable_, pairTable_;
  uint32_t layWords_[CandidateTable::kMaxCandidates];
  CellLists::Entries entries_{};
  CellLists blockLists_, pairLists_;
  // Per block-mean candidate: 1 when it mixes two entries (level neither 0
  // nor N), so that its block is filled.
  uint8_t mixed_[CandidateTable::kMaxCandidates];
  // The flat blocks waiting for their block-mean search: columns, far
  // flags, means as targets (a block per lane) and the box of the means.
  int32_t waiting_ = 0;
  int32_t column_[8];
  uint32_t far_[8][2];
  alignas(32) int32_t redGreen_[8];
  alignas(32) int32_t blue_[8];
  __m128i low_, high_;
  // The blocks whose dot pairs wait to be searched together, the box of
  // their targets, and a slot for one more.
  DotPairs group_[kGroup + 1];
  int32_t grouped_ = 0;
  __m128i groupLow_, groupHigh_;
  // The blocks of the row whose dot pairs chose their mixes.
  Chosen chosen_[kPlaneWidth / 4];
  int32_t chosenCount_ = 0;
};

}  // namespace

void FillTilesAvx2(const TileFillInput& input, TileFillSpace& space, DotPlane& tilePlane) {
  const TileBlocks blocks = TileBlocksFor(input.interlace);
  // About 100 KB of stack.
  if (blocks.height == 4) {
    TileFiller<4>(input, blocks, space, tilePlane).Run();
  } else {
    TileFiller<2>(input, blocks, space, tilePlane).Run();
  }
}

}  // namespace pixolo
