// The search for the palette entries.
//
// A palette is judged by every colour that dithering can show with it: each
// active entry and, for every two active entries, their midpoint and the two
// quarter mixes. Each entry in turn tries all 512 cube colours while the
// others stay fixed and keeps the one with the least weighted distance to the
// picture's histogram (the lowest cube colour among equals); passes over the
// entries repeat until a pass changes nothing or the pass limit is reached.
//
// The cost of a trial colour is the weighted sum, over the bins, of the least
// distance to any colour the palette shows. Most of those colours do not
// involve the entry being searched, so their per-bin minimum ("fixed
// minimum") is the same for all 512 trials and is found once. A trial then
// only adds its own colours: itself and its three mixes with every other
// active entry. What one colour alone can save against the fixed minimum is
// known for every cube colour after one sweep over the bins; a trial can save
// at most the sum of what its own colours save, which gives a lower bound on
// its cost. Only trials whose bound does not rule them out are costed
// exactly, so the winner is the same as when every trial is costed in full.
//
// A bin whose own colour is one of the fixed colours has a fixed minimum of
// 0: it costs nothing in any trial, and nothing can save there. Each entry
// search therefore looks only at the other bins; with many entries most bins
// drop out. Their distances to every cube colour are rebuilt from per-channel
// terms when the bins change. In a trial's exact cost only its own colours
// that save something take part.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/image_converter.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PIXOLO_X86 1
#endif

namespace pixolo {

namespace {

constexpr int32_t kMaxPasses = 32;
constexpr int32_t kWhiteLevelSum = 21;  // (7, 7, 7)
// Above every distance of the table (at most 7203): the fixed minimum of a
// bin when no colour is fixed.
constexpr int16_t kNoColour = 8191;
// Scaled weights stay below this, so that in every 32-bit lane of the savings
// sweep 32 steps of two products of a gain (at most kNoColour) and a weight
// add up within 31 bits.
constexpr int32_t kScaledWeightLimit = 4096;
// A colour's saving over at most 512 bins stays below 2^34; it is stored
// divided by 2^kSavingShift (rounded up), so that the savings of a trial's up
// to 46 colours add up within 32 bits.
constexpr int32_t kSavingShift = 8;

uint32_t ScaledSaving(uint64_t total) {
  return static_cast<uint32_t>((total + (uint64_t{1} << kSavingShift) - 1) >> kSavingShift);
}

using Levels = std::array<int32_t, 3>;
using MidpointTable = std::array<int32_t, kPaletteEntries * kPaletteEntries>;
using Space = ImageConverter::PaletteSearchSpace;

// The distances of cube colour e to the table's bins: rows of `padded`
// values, one after the other.
inline const int16_t* RowOf(const Space& space, int32_t e, int32_t padded) {
  return space.binDistances + e * padded;
}
inline int16_t* RowOf(Space& space, int32_t e, int32_t padded) {
  return space.binDistances + e * padded;
}

int32_t CubeIndexOf(const Levels& levels) { return levels[0] * 64 + levels[1] * 8 + levels[2]; }

Levels LevelsOf(int32_t cubeIndex) { return {cubeIndex >> 6, (cubeIndex >> 3) & 7, cubeIndex & 7}; }

// The cube colour (weightA * a + weightB * b) >> shift, channel by channel.
int32_t MixIndex(const Levels& a, const Levels& b, int32_t weightA, int32_t weightB, int32_t shift) {
  Levels mix{};
  for (int32_t ch = 0; ch < 3; ++ch) mix[ch] = (weightA * a[ch] + weightB * b[ch]) >> shift;
  return CubeIndexOf(mix);
}

// The three mixes of a colour with levels t and another with levels o, per
// channel level: the midpoint and the two quarter mixes.
constexpr int32_t kMixWeights[3][3] = {{1, 1, 1}, {3, 1, 2}, {1, 3, 2}};

int32_t MixLevel(int32_t mix, int32_t t, int32_t o) {
  return (kMixWeights[mix][0] * t + kMixWeights[mix][1] * o) >> kMixWeights[mix][2];
}

// The cube colours of one mix of every trial colour with `other`, as three
// tables over the channel levels of the trial: red part, green part, blue part.
struct MixMap {
  int32_t red[8], green[8], blue[8];
};

MixMap MixMapOf(int32_t mix, const Levels& other) {
  MixMap map{};
  for (int32_t t = 0; t < 8; ++t) {
    map.red[t] = MixLevel(mix, t, other[0]) * 64;
    map.green[t] = MixLevel(mix, t, other[1]) * 8;
    map.blue[t] = MixLevel(mix, t, other[2]);
  }
  return map;
}

// A trial's own colours for every trial colour: entry m of red[t], green[t]
// and blue[t] gives the red, green and blue parts of the m-th own colour of a
// trial whose level in that channel is t. Entry 0 is the trial itself.
constexpr int32_t kMaxOwnColours = 1 + 3 * (kPaletteEntries - 1);
constexpr int32_t kOwnStride = (kMaxOwnColours + 7) & ~7;
struct OwnMaps {
  alignas(32) int32_t red[8][kOwnStride];
  alignas(32) int32_t green[8][kOwnStride];
  alignas(32) int32_t blue[8][kOwnStride];
  int32_t count;
};

// ---------------------------------------------------------------------------
// Vector kernels. Rows are padded to a multiple of 16 values of 16 bits.

struct Kernels {
  // least[i] = the least of kNoColour and row[i] of the listed colours'
  // rows, for i below `padded`.
  void (*leastOf)(const Space& space, const int32_t* colours, int32_t count, int32_t padded,
                  int16_t* least);
  // The cost of a trial: over the bins, in blocks of 16, the least of the
  // fixed minimum and the `rows`, times the bin's weight. The bins after
  // block j cost at least baseAfter[j] - saving (the fixed minimum's cost
  // there less all that the trial's colours can save); once that and the
  // total so far pass `bestCost`, the sum stops and the lower bound is
  // returned, which is then above `bestCost`.
  int64_t (*trialCost)(const int16_t* fixedMin, const int16_t* const* rows, int32_t rowCount,
                       const int32_t* weights, int32_t padded, const int64_t* baseAfter,
                       int64_t saving, int64_t bestCost);
  // The same with each weight given as two 15-bit halves, low and high
  // (weight = low + high * 2^15); and for weights all below 2^15, the high
  // halves 0 and not read. Null where there are no such kernels.
  int64_t (*trialCostSplit)(const int16_t* fixedMin, const int16_t* const* rows, int32_t rowCount,
                            const int16_t* weightLow, const int16_t* weightHigh, int32_t padded,
                            const int64_t* baseAfter, int64_t saving, int64_t bestCost);
  int64_t (*trialCostLow)(const int16_t* fixedMin, const int16_t* const* rows, int32_t rowCount,
                          const int16_t* weightLow, const int16_t* weightHigh, int32_t padded,
                          const int64_t* baseAfter, int64_t saving, int64_t bestCost);
  // For every listed colour e (the list padded to a multiple of 4 by
  // repeating its last colour): saving[e] = the sum over the bins of
  // scaledWeights[i] * max(0, fixedMin[i] - distance of e to bin i), divided
  // by 2^kSavingShift and rounded up. Other colours are left as they are.
  void (*savings)(const Space& space, const int16_t* scaledWeights, const int16_t* fixedMin,
                  int32_t padded, const int32_t* colours, int32_t count, uint32_t* saving);
  // For every trial colour c: saving[c] plus the savings of the colours that
  // the `maps` give for c.
  void (*trialSavings)(const uint32_t* saving, const struct MixMap* maps, int32_t mapCount,
                       uint32_t* trialSaving);
  // Fills binDistances for `count` bins given by their levels (see
  // LiveBins); columns from count up to `padded` get 0.
  void (*buildDistances)(const struct LiveBins& bins, int32_t count, int32_t padded, Space& space);
  // The first trial colour of the greatest trialSaving.
  int32_t (*mostSaving)(const uint32_t* trialSaving);
  // Lists the trial colours c with trialSaving[c] >= least in increasing
  // order; returns their number.
  int32_t (*listAtLeast)(const uint32_t* trialSaving, uint32_t least, int32_t* out);
  // Lists the rows of the own colours of trial c whose saving is not 0, in
  // the order of the maps, repeats included; returns their number.
  int32_t (*savingRows)(const OwnMaps& maps, const uint32_t* saving, int32_t c,
                        const int16_t* table, int32_t padded, const int16_t** rows);
};

int32_t MostSavingPlain(const uint32_t* trialSaving) {
  int32_t most = 0;
  for (int32_t c = 1; c < kCubeColours; ++c) {
    if (trialSaving[c] > trialSaving[most]) most = c;
  }
  return most;
}

int32_t ListAtLeastPlain(const uint32_t* trialSaving, uint32_t least, int32_t* out) {
  int32_t count = 0;
  for (int32_t c = 0; c < kCubeColours; ++c) {
    out[count] = c;
    count += trialSaving[c] >= least;
  }
  return count;
}

int32_t SavingRowsPlain(const OwnMaps& maps, const uint32_t* saving, int32_t c,
                        const int16_t* table, int32_t padded, const int16_t** rows) {
  const int32_t* red = maps.red[c >> 6];
  const int32_t* green = maps.green[(c >> 3) & 7];
  const int32_t* blue = maps.blue[c & 7];
  int32_t count = 0;
  for (int32_t m = 0; m < maps.count; ++m) {
    const int32_t colour = red[m] + green[m] + blue[m];
    rows[count] = table + colour * padded;
    count += saving[colour] != 0;
  }
  return count;
}

// The bins an entry search looks at, in weight order: each one's level per
// channel, as the byte pair (2 * level, 2 * level + 1) that picks a 16-bit
// value out of an 8-value table; 0x8080 (picks 0) past the count. With the
// distance terms: terms[ch][t][l] is the part of channel ch in the distance
// between a colour of level t and a bin of level l in that channel.
struct LiveBins {
  alignas(32) uint16_t pick[3][kCubeColours];
  alignas(32) int16_t terms[3][8][8];
};

void LeastOfScalar(const Space& space, const int32_t* colours, int32_t count, int32_t padded,
                   int16_t* least) {
  std::fill(least, least + padded, kNoColour);
  for (int32_t n = 0; n < count; ++n) {
    const int16_t* row = RowOf(space, colours[n], padded);
    for (int32_t i = 0; i < padded; ++i) least[i] = std::min(least[i], row[i]);
  }
}

// Whether the cost so far and the least cost of the bins after `block` pass
// `bestCost`; `bound` receives their sum.
inline bool PastBest(int64_t total, const int64_t* baseAfter, int32_t block, int64_t saving,
                     int64_t bestCost, int64_t& bound) {
  bound = total + std::max<int64_t>(0, baseAfter[block] - saving);
  return bound > bestCost;
}

int64_t TrialCostScalar(const int16_t* fixedMin, const int16_t* const* rows, int32_t rowCount,
                        const int32_t* weights, int32_t padded, const int64_t* baseAfter,
                        int64_t saving, int64_t bestCost) {
  int64_t total = 0, bound = 0;
  for (int32_t i0 = 0; i0 < padded; i0 += 16) {
    for (int32_t i = i0; i < i0 + 16; ++i) {
      int16_t least = fixedMin[i];
      for (int32_t r = 0; r < rowCount; ++r) least = std::min(least, rows[r][i]);
      total += static_cast<int64_t>(least) * weights[i];
    }
    if (PastBest(total, baseAfter, i0 >> 4, saving, bestCost, bound)) return bound;
  }
  return total;
}

void SavingsScalar(const Space& space, const int16_t* scaledWeights, const int16_t* fixedMin,
                   int32_t padded, const int32_t* colours, int32_t count, uint32_t* saving) {
  for (int32_t n = 0; n < count; ++n) {
    const int16_t* row = RowOf(space, colours[n], padded);
    uint64_t sum = 0;
    for (int32_t i = 0; i < padded; ++i) {
      const int32_t gain = fixedMin[i] - row[i];
      if (gain > 0) sum += static_cast<uint64_t>(gain * scaledWeights[i]);
    }
    saving[colours[n]] = ScaledSaving(sum);
  }
}

void TrialSavingsScalar(const uint32_t* saving, const MixMap* maps, int32_t mapCount,
                        uint32_t* trialSaving) {
  std::memcpy(trialSaving, saving, sizeof(uint32_t) * kCubeColours);
  for (int32_t m = 0; m < mapCount; ++m) {
    const MixMap& map = maps[m];
    for (int32_t c = 0; c < kCubeColours; ++c) {
      trialSaving[c] += saving[map.red[c >> 6] + map.green[(c >> 3) & 7] + map.blue[c & 7]];
    }
  }
}

#if PIXOLO_X86

void LeastOfSse2(const Space& space, const int32_t* colours, int32_t count, int32_t padded,
                 int16_t* least) {
  for (int32_t i = 0; i < padded; i += 8) {
    __m128i m = _mm_set1_epi16(kNoColour);
    for (int32_t n = 0; n < count; ++n) {
      m = _mm_min_epi16(
          m, _mm_load_si128(reinterpret_cast<const __m128i*>(RowOf(space, colours[n], padded) + i)));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(least + i), m);
  }
}

int64_t TrialCostSse2(const int16_t* fixedMin, const int16_t* const* rows, int32_t rowCount,
                      const int32_t* weights, int32_t padded, const int64_t* baseAfter,
                      int64_t saving, int64_t bestCost) {
  int64_t total = 0, bound = 0;
  const __m128i zero = _mm_setzero_si128();
  for (int32_t i = 0; i < padded; i += 8) {
    __m128i least = _mm_load_si128(reinterpret_cast<const __m128i*>(fixedMin + i));
    for (int32_t r = 0; r < rowCount; ++r) {
      least = _mm_min_epi16(least, _mm_load_si128(reinterpret_cast<const __m128i*>(rows[r] + i)));
    }
    // The distances are not negative: widen them with zeros.
    const __m128i low = _mm_unpacklo_epi16(least, zero);
    const __m128i high = _mm_unpackhi_epi16(least, zero);
    const __m128i w0 = _mm_load_si128(reinterpret_cast<const __m128i*>(weights + i));
    const __m128i w1 = _mm_load_si128(reinterpret_cast<const __m128i*>(weights + i + 4));
    __m128i sum = _mm_add_epi64(_mm_mul_epu32(low, w0),
                                _mm_mul_epu32(_mm_srli_epi64(low, 32), _mm_srli_epi64(w0, 32)));
    sum = _mm_add_epi64(sum, _mm_mul_epu32(high, w1));
    sum = _mm_add_epi64(sum, _mm_mul_epu32(_mm_srli_epi64(high, 32), _mm_srli_epi64(w1, 32)));
    sum = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
    total += _mm_cvtsi128_si64(sum);
    if ((i & 8) != 0 && PastBest(total, baseAfter, i >> 4, saving, bestCost, bound)) return bound;
  }
  return total;
}

void SavingsSse2(const Space& space, const int16_t* scaledWeights, const int16_t* fixedMin,
                 int32_t padded, const int32_t* colours, int32_t count, uint32_t* saving) {
  for (int32_t n = 0; n < count; ++n) {
    const int16_t* row = RowOf(space, colours[n], padded);
    __m128i sum = _mm_setzero_si128();
    for (int32_t i = 0; i < padded; i += 8) {
      const __m128i least = _mm_load_si128(reinterpret_cast<const __m128i*>(fixedMin + i));
      const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(row + i));
      const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(scaledWeights + i));
      sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_subs_epu16(least, d), w));
    }
    // Each lane is below 2^31: widen to 64 bits before adding the lanes.
    const __m128i zero = _mm_setzero_si128();
    __m128i wide = _mm_add_epi64(_mm_unpacklo_epi32(sum, zero), _mm_unpackhi_epi32(sum, zero));
    wide = _mm_add_epi64(wide, _mm_unpackhi_epi64(wide, wide));
    saving[colours[n]] = ScaledSaving(static_cast<uint64_t>(_mm_cvtsi128_si64(wide)));
  }
}

// Two blocks of 16 bins at a time, their minima kept in registers.
__attribute__((target("avx2"))) void LeastOfAvx2(const Space& space, const int32_t* colours,
                                                 int32_t count, int32_t padded, int16_t* least) {
  int32_t i = 0;
  for (; i + 32 <= padded; i += 32) {
    __m256i m0 = _mm256_set1_epi16(kNoColour), m1 = m0;
    for (int32_t n = 0; n < count; ++n) {
      const int16_t* row = RowOf(space, colours[n], padded) + i;
      m0 = _mm256_min_epi16(m0, _mm256_load_si256(reinterpret_cast<const __m256i*>(row)));
      m1 = _mm256_min_epi16(m1, _mm256_load_si256(reinterpret_cast<const __m256i*>(row + 16)));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(least + i), m0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(least + i + 16), m1);
  }
  if (i < padded) {
    __m256i m0 = _mm256_set1_epi16(kNoColour);
    for (int32_t n = 0; n < count; ++n) {
      m0 = _mm256_min_epi16(m0, _mm256_load_si256(reinterpret_cast<const __m256i*>(
                                    RowOf(space, colours[n], padded) + i)));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(least + i), m0);
  }
}

__attribute__((target("avx2"))) int64_t TrialCostAvx2(const int16_t* fixedMin,
                                                      const int16_t* const* rows, int32_t rowCount,
                                                      const int32_t* weights, int32_t padded,
                                                      const int64_t* baseAfter, int64_t saving,
                                                      int64_t bestCost) {
  int64_t total = 0, bound = 0;
  for (int32_t i = 0; i < padded; i += 16) {
    __m256i least = _mm256_load_si256(reinterpret_cast<const __m256i*>(fixedMin + i));
    for (int32_t r = 0; r < rowCount; ++r) {
      least = _mm256_min_epi16(least,
                               _mm256_load_si256(reinterpret_cast<const __m256i*>(rows[r] + i)));
    }
    const __m256i low = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(least));
    const __m256i high = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(least, 1));
    const __m256i w0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(weights + i));
    const __m256i w1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(weights + i + 8));
    __m256i sum = _mm256_add_epi64(
        _mm256_mul_epu32(low, w0), _mm256_mul_epu32(_mm256_srli_epi64(low, 32), _mm256_srli_epi64(w0, 32)));
    sum = _mm256_add_epi64(sum, _mm256_mul_epu32(high, w1));
    sum = _mm256_add_epi64(sum, _mm256_mul_epu32(_mm256_srli_epi64(high, 32), _mm256_srli_epi64(w1, 32)));
    __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    half = _mm_add_epi64(half, _mm_unpackhi_epi64(half, half));
    total += _mm_cvtsi128_si64(half);
    if (PastBest(total, baseAfter, i >> 4, saving, bestCost, bound)) return bound;
  }
  return total;
}

// Each lane of a and b is below 2^31, so two lanes add up within 32 bits
// unsigned (the pair sums of hadd); the rest is added in 64 bits. Returns
// (total of a, total of b).
__attribute__((target("avx2"))) inline __m128i PairTotals(__m256i a, __m256i b) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i pairs = _mm256_hadd_epi32(a, b);  // a a b b | a a b b
  const __m256i lo = _mm256_unpacklo_epi32(pairs, zero);
  const __m256i hi = _mm256_unpackhi_epi32(pairs, zero);
  const __m256i ab = _mm256_add_epi64(_mm256_unpacklo_epi64(lo, hi), _mm256_unpackhi_epi64(lo, hi));
  return _mm_add_epi64(_mm256_castsi256_si128(ab), _mm256_extracti128_si256(ab, 1));
}

__attribute__((target("avx2"))) inline __m256i Load16(const int16_t* at) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(at));
}

// As TrialCostAvx2, the products taken with madd on the two 15-bit halves of
// the weights (only the low ones when kHigh is false: every weight is below
// 2^15), two blocks of 16 bins at a time. A distance is at most 8191, so a
// pair of products is below 2^29 and a lane of two blocks below 2^30.
template <bool kHigh>
__attribute__((target("avx2"))) int64_t TrialCostSplitAvx2(
    const int16_t* fixedMin, const int16_t* const* rows, int32_t rowCount,
    const int16_t* weightLow, const int16_t* weightHigh, int32_t padded, const int64_t* baseAfter,
    int64_t saving, int64_t bestCost) {
  const auto add = [&](__m128i both) __attribute__((target("avx2"))) {
    return _mm_cvtsi128_si64(both) + (kHigh ? _mm_extract_epi64(both, 1) << 15 : 0);
  };
  int64_t total = 0, bound = 0;
  int32_t i = 0;
  for (; i + 32 <= padded; i += 32) {
    __m256i least0 = Load16(fixedMin + i), least1 = Load16(fixedMin + i + 16);
    for (int32_t r = 0; r < rowCount; ++r) {
      const int16_t* row = rows[r] + i;
      least0 = _mm256_min_epi16(least0, Load16(row));
      least1 = _mm256_min_epi16(least1, Load16(row + 16));
    }
    const __m256i low = _mm256_add_epi32(_mm256_madd_epi16(least0, Load16(weightLow + i)),
                                         _mm256_madd_epi16(least1, Load16(weightLow + i + 16)));
    const __m256i high =
        kHigh ? _mm256_add_epi32(_mm256_madd_epi16(least0, Load16(weightHigh + i)),
                                 _mm256_madd_epi16(least1, Load16(weightHigh + i + 16)))
              : _mm256_setzero_si256();
    total += add(PairTotals(low, high));
    if (PastBest(total, baseAfter, (i >> 4) + 1, saving, bestCost, bound)) return bound;
  }
  if (i < padded) {
    __m256i least = Load16(fixedMin + i);
    for (int32_t r = 0; r < rowCount; ++r) least = _mm256_min_epi16(least, Load16(rows[r] + i));
    const __m256i low = _mm256_madd_epi16(least, Load16(weightLow + i));
    const __m256i high =
        kHigh ? _mm256_madd_epi16(least, Load16(weightHigh + i)) : _mm256_setzero_si256();
    total += add(PairTotals(low, high));
  }
  return total;
}

// The weighted gains max(0, least - row) * w of 16 bins, in pairs.
__attribute__((target("avx2"))) inline __m256i WeightedGain(__m256i least, const int16_t* row,
                                                           __m256i w) {
  const __m256i d = _mm256_load_si256(reinterpret_cast<const __m256i*>(row));
  return _mm256_madd_epi16(_mm256_subs_epu16(least, d), w);
}

// Four colours at a time, sharing the loads of the fixed minimum and the
// weights.
__attribute__((target("avx2"))) void SavingsAvx2(const Space& space, const int16_t* scaledWeights,
                                                 const int16_t* fixedMin, int32_t padded,
                                                 const int32_t* colours, int32_t count,
                                                 uint32_t* saving) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i roundUp = _mm256_set1_epi64x((int64_t{1} << kSavingShift) - 1);
  for (int32_t n = 0; n < count; n += 4) {
    const int16_t* row0 = RowOf(space, colours[n], padded);
    const int16_t* row1 = RowOf(space, colours[n + 1], padded);
    const int16_t* row2 = RowOf(space, colours[n + 2], padded);
    const int16_t* row3 = RowOf(space, colours[n + 3], padded);
    __m256i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
    for (int32_t i = 0; i < padded; i += 16) {
      const __m256i least = _mm256_load_si256(reinterpret_cast<const __m256i*>(fixedMin + i));
      const __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(scaledWeights + i));
      s0 = _mm256_add_epi32(s0, WeightedGain(least, row0 + i, w));
      s1 = _mm256_add_epi32(s1, WeightedGain(least, row1 + i, w));
      s2 = _mm256_add_epi32(s2, WeightedGain(least, row2 + i, w));
      s3 = _mm256_add_epi32(s3, WeightedGain(least, row3 + i, w));
    }
    __m256i totals = _mm256_setr_m128i(PairTotals(s0, s1), PairTotals(s2, s3));
    totals = _mm256_srli_epi64(_mm256_add_epi64(totals, roundUp), kSavingShift);
    alignas(32) uint64_t out[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(out), totals);
    // The last of a group may repeat an earlier colour: the same value again.
    for (int32_t j = 0; j < 4; ++j) saving[colours[n + j]] = static_cast<uint32_t>(out[j]);
  }
}

// The eight trial colours with the same red and green levels form one vector;
// their mixes with another colour share red and green as well and differ in
// blue only, so a mix's savings for all eight come from one aligned run of
// eight savings, permuted by the blue map.
__attribute__((target("avx2"))) void TrialSavingsAvx2(const uint32_t* saving, const MixMap* maps,
                                                      int32_t mapCount, uint32_t* trialSaving) {
  constexpr int32_t kMaxMaps = 3 * (kPaletteEntries - 1);
  // Maps with the same blue part share one permutation: their runs are
  // added first and permuted once. order lists the maps group by group;
  // a group's blue permutation and its end in order.
  int32_t order[kMaxMaps];
  __m256i blue[kMaxMaps];
  int32_t groupEnd[kMaxMaps];
  int32_t groupCount = 0;
  {
    int32_t groupOf[kMaxMaps];
    int32_t members[kMaxMaps] = {};
    int32_t keys[kMaxMaps];
    for (int32_t m = 0; m < mapCount; ++m) {
      int32_t key = 0;
      for (int32_t t = 0; t < 8; ++t) key = key * 8 + maps[m].blue[t];
      int32_t g = 0;
      while (g < groupCount && keys[g] != key) ++g;
      if (g == groupCount) {
        keys[groupCount] = key;
        blue[groupCount] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(maps[m].blue));
        ++groupCount;
      }
      groupOf[m] = g;
      ++members[g];
    }
    int32_t start = 0;
    for (int32_t g = 0; g < groupCount; ++g) {
      groupEnd[g] = start;  // filled up below
      start += members[g];
    }
    for (int32_t m = 0; m < mapCount; ++m) order[groupEnd[groupOf[m]]++] = m;
  }
  int32_t redGreen[kMaxMaps][64];
  for (int32_t n = 0; n < mapCount; ++n) {
    const MixMap& map = maps[order[n]];
    const __m256i green = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(map.green));
    for (int32_t r = 0; r < 8; ++r) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(redGreen[n] + 8 * r),
                          _mm256_add_epi32(_mm256_set1_epi32(map.red[r]), green));
    }
  }
  // Four runs of eight trials at a time.
  const auto run = [saving](int32_t at) __attribute__((target("avx2"))) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(saving + at));
  };
  for (int32_t rg = 0; rg < 64; rg += 4) {
    __m256i sum0 = run(8 * rg), sum1 = run(8 * rg + 8), sum2 = run(8 * rg + 16), sum3 = run(8 * rg + 24);
    int32_t n = 0;
    for (int32_t g = 0; g < groupCount; ++g) {
      const int32_t* at = redGreen[n] + rg;
      __m256i g0 = run(at[0]), g1 = run(at[1]), g2 = run(at[2]), g3 = run(at[3]);
      for (++n; n < groupEnd[g]; ++n) {
        at = redGreen[n] + rg;
        g0 = _mm256_add_epi32(g0, run(at[0]));
        g1 = _mm256_add_epi32(g1, run(at[1]));
        g2 = _mm256_add_epi32(g2, run(at[2]));
        g3 = _mm256_add_epi32(g3, run(at[3]));
      }
      const __m256i b = blue[g];
      sum0 = _mm256_add_epi32(sum0, _mm256_permutevar8x32_epi32(g0, b));
      sum1 = _mm256_add_epi32(sum1, _mm256_permutevar8x32_epi32(g1, b));
      sum2 = _mm256_add_epi32(sum2, _mm256_permutevar8x32_epi32(g2, b));
      sum3 = _mm256_add_epi32(sum3, _mm256_permutevar8x32_epi32(g3, b));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(trialSaving + 8 * rg), sum0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(trialSaving + 8 * rg + 8), sum1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(trialSaving + 8 * rg + 16), sum2);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(trialSaving + 8 * rg + 24), sum3);
  }
}

// The greatest value first, then the first place that holds it.
__attribute__((target("avx2"))) int32_t MostSavingAvx2(const uint32_t* trialSaving) {
  __m256i most = _mm256_setzero_si256();
  for (int32_t c = 0; c < kCubeColours; c += 8) {
    most = _mm256_max_epu32(most, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(trialSaving + c)));
  }
  most = _mm256_max_epu32(most, _mm256_permute2x128_si256(most, most, 1));
  most = _mm256_max_epu32(most, _mm256_shuffle_epi32(most, 0x4e));
  most = _mm256_max_epu32(most, _mm256_shuffle_epi32(most, 0xb1));
  for (int32_t c = 0;; c += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(trialSaving + c));
    const int32_t hits = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(v, most)));
    if (hits != 0) return c + __builtin_ctz(static_cast<uint32_t>(hits));
  }
}

__attribute__((target("avx2"))) int32_t ListAtLeastAvx2(const uint32_t* trialSaving, uint32_t least,
                                                       int32_t* out) {
  const __m256i bar = _mm256_set1_epi32(static_cast<int32_t>(least));
  int32_t count = 0;
  for (int32_t c = 0; c < kCubeColours; c += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(trialSaving + c));
    uint32_t hits = static_cast<uint32_t>(_mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_max_epu32(v, bar), v))));
    for (; hits != 0; hits &= hits - 1) out[count++] = c + __builtin_ctz(hits);
  }
  return count;
}

// Eight own colours at a time: their indices added up from the three parts,
// their savings gathered.
__attribute__((target("avx2"))) int32_t SavingRowsAvx2(const OwnMaps& maps, const uint32_t* saving,
                                                      int32_t c, const int16_t* table,
                                                      int32_t padded, const int16_t** rows) {
  const int32_t* red = maps.red[c >> 6];
  const int32_t* green = maps.green[(c >> 3) & 7];
  const int32_t* blue = maps.blue[c & 7];
  alignas(32) int32_t colours[kOwnStride];
  uint64_t hits = 0;
  for (int32_t m = 0; m < maps.count; m += 8) {
    const __m256i colour = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(red + m)),
                         _mm256_load_si256(reinterpret_cast<const __m256i*>(green + m))),
        _mm256_load_si256(reinterpret_cast<const __m256i*>(blue + m)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(colours + m), colour);
    const __m256i got = _mm256_i32gather_epi32(reinterpret_cast<const int*>(saving), colour, 4);
    const uint32_t none = static_cast<uint32_t>(_mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_cmpeq_epi32(got, _mm256_setzero_si256()))));
    hits |= static_cast<uint64_t>(~none & 0xffu) << m;
  }
  hits &= (uint64_t{1} << maps.count) - 1;
  int32_t count = 0;
  for (; hits != 0; hits &= hits - 1) {
    rows[count++] = table + colours[__builtin_ctzll(hits)] * padded;
  }
  return count;
}

#endif

// The distance of two cube colours is a sum of one term per channel that
// depends only on the two levels of that channel, so the distances of a cube
// colour to the bins are the sum of three rows: the red term of its red level
// to every bin, the green term and the blue term.
inline __attribute__((always_inline)) void BuildRowsFromTerms(
    const int16_t (&term)[3][8][kCubeColours], int32_t padded, Space& space) {
  alignas(32) int16_t redGreen[kCubeColours];
  for (int32_t rg = 0; rg < 64; ++rg) {
    const int16_t* red = term[0][rg >> 3];
    const int16_t* green = term[1][rg & 7];
    for (int32_t i = 0; i < padded; ++i) redGreen[i] = static_cast<int16_t>(red[i] + green[i]);
    for (int32_t b = 0; b < 8; ++b) {
      const int16_t* blue = term[2][b];
      int16_t* out = RowOf(space, rg * 8 + b, padded);
      for (int32_t i = 0; i < padded; ++i) out[i] = static_cast<int16_t>(redGreen[i] + blue[i]);
    }
  }
}

void BuildDistancesPlain(const LiveBins& bins, int32_t count, int32_t padded, Space& space) {
  alignas(32) int16_t term[3][8][kCubeColours];
  for (int32_t ch = 0; ch < 3; ++ch) {
    for (int32_t level = 0; level < 8; ++level) {
      for (int32_t i = 0; i < padded; ++i) {
        term[ch][level][i] = i < count ? bins.terms[ch][level][(bins.pick[ch][i] & 0xff) >> 1] : 0;
      }
    }
  }
  BuildRowsFromTerms(term, padded, space);
}

#if PIXOLO_X86
// The terms of 16 bins at a time, each picked out of its 8-value table by a
// byte shuffle.
__attribute__((target("avx2"))) void BuildDistancesAvx2(const LiveBins& bins, int32_t count,
                                                        int32_t padded, Space& space) {
  (void)count;
  alignas(32) int16_t term[3][8][kCubeColours];
  for (int32_t ch = 0; ch < 3; ++ch) {
    for (int32_t level = 0; level < 8; ++level) {
      const __m256i table = _mm256_broadcastsi128_si256(
          _mm_load_si128(reinterpret_cast<const __m128i*>(bins.terms[ch][level])));
      for (int32_t i = 0; i < padded; i += 16) {
        const __m256i pick = _mm256_load_si256(reinterpret_cast<const __m256i*>(bins.pick[ch] + i));
        _mm256_store_si256(reinterpret_cast<__m256i*>(term[ch][level] + i),
                           _mm256_shuffle_epi8(table, pick));
      }
    }
  }
  for (int32_t rg = 0; rg < 64; ++rg) {
    const int16_t* red = term[0][rg >> 3];
    const int16_t* green = term[1][rg & 7];
    int16_t* out = RowOf(space, rg * 8, padded);
    for (int32_t i = 0; i < padded; i += 16) {
      const __m256i redGreen =
          _mm256_add_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(red + i)),
                           _mm256_load_si256(reinterpret_cast<const __m256i*>(green + i)));
      for (int32_t b = 0; b < 8; ++b) {
        const __m256i blue = _mm256_load_si256(reinterpret_cast<const __m256i*>(term[2][b] + i));
        _mm256_store_si256(reinterpret_cast<__m256i*>(out + b * padded + i),
                           _mm256_add_epi16(redGreen, blue));
      }
    }
  }
}
#endif

Kernels ChooseKernels(ImageConverter::VectorLevel level) {
  using Level = ImageConverter::VectorLevel;
  Kernels k{};
  k.leastOf = LeastOfScalar;
  k.trialCost = TrialCostScalar;
  k.savings = SavingsScalar;
  k.trialSavings = TrialSavingsScalar;
  k.buildDistances = BuildDistancesPlain;
  k.mostSaving = MostSavingPlain;
  k.listAtLeast = ListAtLeastPlain;
  k.savingRows = SavingRowsPlain;
#if PIXOLO_X86
  if (level == Level::kBest && __builtin_cpu_supports("avx2")) {
    k.leastOf = LeastOfAvx2;
    k.trialCost = TrialCostAvx2;
    k.trialCostSplit = TrialCostSplitAvx2<true>;
    k.trialCostLow = TrialCostSplitAvx2<false>;
    k.savings = SavingsAvx2;
    k.trialSavings = TrialSavingsAvx2;
    k.buildDistances = BuildDistancesAvx2;
    k.mostSaving = MostSavingAvx2;
    k.listAtLeast = ListAtLeastAvx2;
    k.savingRows = SavingRowsAvx2;
  } else if (level != Level::kScalar) {
    k.leastOf = LeastOfSse2;
    k.trialCost = TrialCostSse2;
    k.savings = SavingsSse2;
  }
#else
  (void)level;
#endif
  return k;
}

// ---------------------------------------------------------------------------

// One run of the stage: the active flags and the stored midpoint table.
//
// An entry search looks only at the bins whose colour is not among the fixed
// colours: the others are at distance 0 from a fixed colour, so they cost 0
// in every trial and nothing can save there. binDistances holds the rows of
// those bins ("the table"), built anew when a search needs a bin the table
// lacks or when the table has grown well past the bins needed.
class PaletteSearch {
 public:
  PaletteSearch(Palette& palette, Space& space, const int32_t (&bins)[kCubeColours],
                const int32_t (&distanceTable)[kCubeColours][kCubeColours], int32_t colourCount,
                int32_t weightShift, ImageConverter::VectorLevel level)
      : palette_(palette),
        space_(space),
        colourCount_(colourCount),
        weightShift_(weightShift),
        kernels_(ChooseKernels(level)) {
    active_[0] = true;
    for (int32_t i = 0; i < space.binCount; ++i) binColours_[i] = bins[i];
    // The terms are read from the distance table itself: between colours that
    // differ in one channel only, the other two terms are 0.
    constexpr int32_t kShift[3] = {6, 3, 0};
    for (int32_t ch = 0; ch < 3; ++ch) {
      for (int32_t t = 0; t < 8; ++t) {
        for (int32_t l = 0; l < 8; ++l) {
          liveBins_.terms[ch][t][l] =
              static_cast<int16_t>(distanceTable[t << kShift[ch]][l << kShift[ch]]);
        }
      }
      for (int32_t i = 0; i < space.binCount; ++i) {
        const int32_t l = (bins[i] >> kShift[ch]) & 7;
        binPicks_[ch][i] = static_cast<uint16_t>(2 * l | (2 * l + 1) << 8);
      }
    }
    // The weights in 15-bit halves, when the heaviest (the first) has at most
    // 30 bits.
    splitWeights_ = kernels_.trialCostSplit != nullptr &&
                    (space.binCount == 0 || space.weights[0] < (int32_t{1} << 30));
    lowWeights_ = splitWeights_ && (space.binCount == 0 || space.weights[0] < (int32_t{1} << 15));
  }

  // Runs passes over the entries firstEntry..colourCount-1 until a pass leaves
  // the midpoint table as the stored copy or the pass limit is reached.
  // Returns the number of passes run.
  int32_t RunPasses(int32_t firstEntry, bool firstSearch) {
    int32_t passes = 0;
    while (true) {
      for (int32_t k = firstEntry; k < colourCount_; ++k) SearchEntry(k, firstSearch);
      ++passes;
      if (!ReplaceStoredMidpoints()) break;
      if (passes == kMaxPasses) break;
    }
    return passes;
  }

  // Moves the highest white entry below colourCount to the last place. Returns
  // whether any entry is white.
  bool PlaceWhite() {
    int32_t white = -1;
    for (int32_t i = 0; i < colourCount_; ++i) {
      const Levels& l = palette_[i].levels;
      if (l[0] + l[1] + l[2] == kWhiteLevelSum) white = i;
    }
    if (white > 0) {
      const Levels moved = palette_[white].levels;
      palette_[white].levels = palette_[colourCount_ - 1].levels;
      palette_[colourCount_ - 1].levels = moved;
    }
    return white >= 0;
  }

 private:
  // Table rebuilds are put off while the table has at most this many blocks
  // of 16 bins more than the search needs.
  static constexpr int32_t kSpareBlocks = 1;

  // Up to this many own colours, a trial's rows are listed by the plain loop;
  // beyond it by the kernel.
  static constexpr int32_t kFewOwnColours = 16;

  static int32_t Padded(int32_t count) { return (count + 15) & ~15; }

  // Marks a cube colour as one of the fixed colours.
  void AddFixedColour(int32_t colour) { fixed_[colour] = true; }

  // Sets the maps of a trial's own colours for the other entries' levels:
  // slot n (maps 3n to 3n + 2) holds the three mixes with the n-th other
  // entry. Rewrites only the slots whose levels changed.
  void SetOwnMaps(const Levels* others, int32_t otherCount) {
    for (int32_t n = 0; n < otherCount; ++n) {
      if (slotKnown_[n] && slotLevels_[n] == others[n]) continue;
      slotKnown_[n] = true;
      slotLevels_[n] = others[n];
      for (int32_t mix = 0; mix < 3; ++mix) {
        const int32_t m = 3 * n + mix;
        maps_[m] = MixMapOf(mix, others[n]);
        for (int32_t t = 0; t < 8; ++t) {
          ownMaps_.red[t][1 + m] = maps_[m].red[t];
          ownMaps_.green[t][1 + m] = maps_[m].green[t];
          ownMaps_.blue[t][1 + m] = maps_[m].blue[t];
        }
      }
    }
    mapCount_ = 3 * otherCount;
    if (ownMaps_.count != 1 + mapCount_) {
      // Itself first; past the own colours, colour 0.
      ownMaps_.count = 1 + mapCount_;
      for (int32_t t = 0; t < 8; ++t) {
        ownMaps_.red[t][0] = t * 64;
        ownMaps_.green[t][0] = t * 8;
        ownMaps_.blue[t][0] = t;
        for (int32_t m = ownMaps_.count; m < kOwnStride; ++m) {
          ownMaps_.red[t][m] = ownMaps_.green[t][m] = ownMaps_.blue[t][m] = 0;
        }
      }
    }
  }

  // Brings the three mixes of every two entries up to date with the
  // entries' levels.
  void UpdateMixes() {
    for (int32_t i = 0; i < kPaletteEntries; ++i) {
      const Levels& a = palette_[i].levels;
      if (mixesKnown_ && mixLevels_[i] == a) continue;
      mixLevels_[i] = a;
      for (int32_t j = 0; j < kPaletteEntries; ++j) {
        if (j == i) continue;
        const Levels& b = palette_[j].levels;
        // The pair in entry order: first the lower entry.
        const int32_t lo = std::min(i, j), hi = std::max(i, j);
        const Levels& first = i < j ? a : b;
        const Levels& second = i < j ? b : a;
        mixes_[lo][hi][0] = MixIndex(first, second, 1, 1, 1);
        mixes_[lo][hi][1] = MixIndex(first, second, 3, 1, 2);
        mixes_[lo][hi][2] = MixIndex(first, second, 1, 3, 2);
      }
    }
    mixesKnown_ = true;
  }

  // Makes the table hold the listed bins (indices in weight order), with
  // their weights in the forms the kernels take.
  void BuildTable(const int32_t* list, int32_t count) {
    std::fill(inTable_, inTable_ + space_.binCount, false);
    tableCount_ = count;
    padded_ = Padded(count);
    for (int32_t j = 0; j < padded_; ++j) {
      const bool real = j < count;
      const int32_t i = real ? list[j] : 0;
      if (real) inTable_[i] = true;
      const int32_t weight = real ? space_.weights[i] : 0;
      weights_[j] = weight;
      scaledWeights_[j] = real ? space_.scaledWeights[i] : int16_t{0};
      weightLow_[j] = static_cast<int16_t>(weight & 0x7fff);
      weightHigh_[j] = static_cast<int16_t>(weight >> 15);
      for (int32_t ch = 0; ch < 3; ++ch) liveBins_.pick[ch][j] = real ? binPicks_[ch][i] : 0x8080;
    }
    kernels_.buildDistances(liveBins_, count, padded_, space_);
  }

  // The cost of trial colour c: the fixed minimum lowered by the distances
  // of c and of its mixes with the other active entries. A result above
  // `bestCost` may be a partial sum.
  int64_t TrialCost(int32_t c, int64_t bestCost) {
    // A colour that saves nothing is nowhere below the fixed minimum (every
    // bin's scaled weight is at least 1), so it changes no trial's cost.
    const int16_t* rows[kOwnStride];
    const int32_t rowCount =
        ownMaps_.count <= kFewOwnColours
            ? SavingRowsPlain(ownMaps_, saving_, c, space_.binDistances, padded_, rows)
            : kernels_.savingRows(ownMaps_, saving_, c, space_.binDistances, padded_, rows);
    const int64_t saving = static_cast<int64_t>(trialSaving_[c]) << (weightShift_ + kSavingShift);
    if (lowWeights_) {
      return kernels_.trialCostLow(fixedMin_, rows, rowCount, weightLow_, weightHigh_, padded_,
                                   baseAfter_, saving, bestCost);
    }
    if (splitWeights_) {
      return kernels_.trialCostSplit(fixedMin_, rows, rowCount, weightLow_, weightHigh_, padded_,
                                     baseAfter_, saving, bestCost);
    }
    return kernels_.trialCost(fixedMin_, rows, rowCount, weights_, padded_, baseAfter_, saving,
                              bestCost);
  }

  // Whether entry k was searched before with the same active entries at the
  // same levels; its winner then is the same.
  bool SameAsLastSearch(int32_t k) const {
    if (!searched_[k] || lastActive_[k] != active_) return false;
    for (int32_t i = 0; i < kPaletteEntries; ++i) {
      if (i != k && active_[i] && lastLevels_[k][i] != palette_[i].levels) return false;
    }
    return true;
  }

  // Tries every cube colour for entry k, the others fixed, and keeps the first
  // one of least cost.
  void SearchEntry(int32_t k, bool firstSearch) {
    if (firstSearch) active_[k] = true;
    if (SameAsLastSearch(k)) {
      palette_[k].levels = LevelsOf(lastWinner_[k]);
      return;
    }
    searched_[k] = true;
    lastActive_[k] = active_;
    for (int32_t i = 0; i < kPaletteEntries; ++i) lastLevels_[k][i] = palette_[i].levels;

    // The fixed colours: every other active entry and the mixes of every two
    // of them.
    UpdateMixes();
    Levels others[kPaletteEntries];
    int32_t otherCount = 0;
    for (int32_t i = 0; i < kPaletteEntries; ++i) {
      if (active_[i] && i != k) others[otherCount++] = palette_[i].levels;
    }
    std::fill(fixed_, fixed_ + kCubeColours, false);
    for (int32_t i = 0; i < kPaletteEntries; ++i) {
      if (active_[i] && i != k) AddFixedColour(CubeIndexOf(palette_[i].levels));
    }
    for (int32_t i = 0; i < kPaletteEntries; ++i) {
      if (!active_[i] || i == k) continue;
      for (int32_t j = i + 1; j < kPaletteEntries; ++j) {
        if (!active_[j] || j == k) continue;
        for (int32_t mix = 0; mix < 3; ++mix) AddFixedColour(mixes_[i][j][mix]);
      }
    }

    // The fixed colours in a list, and the others (for the savings sweep).
    int32_t sweep[kCubeColours + 3];
    int32_t sweepCount = 0;
    fixedCount_ = 0;
    for (int32_t c = 0; c < kCubeColours; ++c) {
      fixedColours_[fixedCount_] = c;
      sweep[sweepCount] = c;
      fixedCount_ += fixed_[c];
      sweepCount += !fixed_[c];
    }

    // The bins that count, and the table for them.
    int32_t live[kCubeColours];
    int32_t liveCount = 0;
    bool missing = false;
    for (int32_t i = 0; i < space_.binCount; ++i) {
      const bool counts = !fixed_[binColours_[i]];
      live[liveCount] = i;
      liveCount += counts;
      missing |= counts & !inTable_[i];
    }
    if (!tableBuilt_ || missing || padded_ > Padded(liveCount) + 16 * kSpareBlocks) {
      BuildTable(live, liveCount);
      tableBuilt_ = true;
    }
    // The table's other bins have a fixed colour and a fixed minimum of 0.
    kernels_.leastOf(space_, fixedColours_, fixedCount_, padded_, fixedMin_);
    for (int32_t j = tableCount_; j < padded_; ++j) fixedMin_[j] = 0;

    // The cost of the fixed minimum: in all, and of the bins after each
    // block of 16.
    int64_t base = 0;
    const int32_t blocks = padded_ / 16;
    for (int32_t j = blocks - 1; j >= 0; --j) {
      baseAfter_[j] = base;
      for (int32_t i = 16 * j; i < 16 * j + 16; ++i) {
        base += static_cast<int64_t>(fixedMin_[i]) * static_cast<int64_t>(weights_[i]);
      }
    }
    // A trial's own colours: itself and its three mixes with every other entry.
    SetOwnMaps(others, otherCount);

    // Lower bounds of all trials: base - 2^shift * (sum of own savings). A
    // fixed colour saves nothing.
    std::fill(saving_, saving_ + kCubeColours, 0u);
    if (sweepCount > 0) {
      while (sweepCount % 4 != 0) {
        sweep[sweepCount] = sweep[sweepCount - 1];
        ++sweepCount;
      }
      kernels_.savings(space_, scaledWeights_, fixedMin_, padded_, sweep, sweepCount, saving_);
    }
    kernels_.trialSavings(saving_, maps_, mapCount_, trialSaving_);
    const int32_t shift = weightShift_ + kSavingShift;
    auto boundOf = [&](int32_t c) {
      return base - (static_cast<int64_t>(trialSaving_[c]) << shift);
    };
    const int32_t mostPromising = kernels_.mostSaving(trialSaving_);

    // First the entry's present colour (often the winner again) and the trial
    // of least bound, then every trial that may still win in increasing
    // colour order. Among equal costs the least colour wins, as in a plain
    // scan; a trial whose bound is above the best cost cannot win.
    int64_t bestCost = std::numeric_limits<int64_t>::max();
    int32_t winner = 0;
    auto tryColour = [&](int32_t c) {
      const int64_t cost = TrialCost(c, bestCost);
      if (cost < bestCost || (cost == bestCost && c < winner)) {
        bestCost = cost;
        winner = c;
      }
    };
    const int32_t present = CubeIndexOf(palette_[k].levels);
    tryColour(present);
    if (mostPromising != present) tryColour(mostPromising);
    // The trials that may still win: bound <= bestCost, that is a summed
    // saving of at least (base - bestCost) / 2^shift rounded up (the best
    // cost is at most base, the cost of the fixed minimum alone). The best
    // cost only falls from here on, so each is checked again before it is
    // costed.
    const uint64_t least =
        (static_cast<uint64_t>(base - bestCost) + (uint64_t{1} << shift) - 1) >> shift;
    int32_t candidates[kCubeColours];
    const int32_t candidateCount =
        least > std::numeric_limits<uint32_t>::max()
            ? 0
            : kernels_.listAtLeast(trialSaving_, static_cast<uint32_t>(least), candidates);
    for (int32_t n = 0; n < candidateCount; ++n) {
      const int32_t c = candidates[n];
      if (c == present || c == mostPromising) continue;
      const int64_t bound = boundOf(c);
      if (bound < bestCost || (bound == bestCost && c < winner)) tryColour(c);
    }
    palette_[k].levels = LevelsOf(winner);
    lastWinner_[k] = winner;
  }

  // Builds the midpoint table of the current palette. Returns false when it
  // equals the stored copy; otherwise stores it and returns true.
  bool ReplaceStoredMidpoints() {
    MidpointTable current{};
    for (int32_t i = 0; i < colourCount_; ++i) {
      for (int32_t j = 0; j < colourCount_; ++j) {
        current[i * colourCount_ + j] = MixIndex(palette_[i].levels, palette_[j].levels, 1, 1, 1);
      }
    }
    bool changed = false;
    for (int32_t n = 0; n < colourCount_ * colourCount_; ++n) {
      if (current[n] != storedMidpoints_[n]) changed = true;
    }
    if (changed) storedMidpoints_ = current;
    return changed;
  }

 private:
  Palette& palette_;
  Space& space_;
  const int32_t colourCount_;
  const int32_t weightShift_;  // the scaled weights are the weights divided by 2^weightShift_
  const Kernels kernels_;
  bool splitWeights_ = false;
  bool lowWeights_ = false;  // and all below 2^15
  std::array<bool, kPaletteEntries> active_{};
  MidpointTable storedMidpoints_{};  // starts as the table of the all-black palette

  // The last search of each entry: the active flags, every entry's levels and
  // the winner.
  bool searched_[kPaletteEntries]{};
  std::array<bool, kPaletteEntries> lastActive_[kPaletteEntries]{};
  Levels lastLevels_[kPaletteEntries][kPaletteEntries]{};
  int32_t lastWinner_[kPaletteEntries]{};

  // Every bin's cube colour and levels (as LiveBins::pick), in weight order.
  int32_t binColours_[kCubeColours]{};
  uint16_t binPicks_[3][kCubeColours]{};

  // The table: its bins' levels, whether each bin is in it, its bin count
  // and that count padded to 16, and its bins' weights.
  LiveBins liveBins_{};
  bool tableBuilt_ = false;
  bool inTable_[kCubeColours]{};
  int32_t tableCount_ = 0;
  int32_t padded_ = 0;
  alignas(32) int32_t weights_[kCubeColours]{};
  alignas(32) int16_t scaledWeights_[kCubeColours]{};
  alignas(32) int16_t weightLow_[kCubeColours]{};
  alignas(32) int16_t weightHigh_[kCubeColours]{};

  // The three mixes of every two entries i < j (midpoint, three parts of i,
  // three parts of j) for the entries' levels in mixLevels_.
  bool mixesKnown_ = false;
  Levels mixLevels_[kPaletteEntries]{};
  int32_t mixes_[kPaletteEntries][kPaletteEntries][3]{};

  // The maps of a trial's own colours, as MixMaps (for the trial savings)
  // and as OwnMaps (for listing a trial's rows), with the levels each slot
  // was set for.
  MixMap maps_[3 * (kPaletteEntries - 1)]{};
  int32_t mapCount_ = 0;
  OwnMaps ownMaps_{};
  bool slotKnown_[kPaletteEntries - 1]{};
  Levels slotLevels_[kPaletteEntries - 1]{};

  // The present entry search: its fixed colours, their least distance to
  // each of the table's bins, what each cube colour saves against that alone
  // and what each trial's own colours save together, and the cost of the
  // fixed minimum over the bins after each block of 16.
  bool fixed_[kCubeColours]{};
  int32_t fixedColours_[kCubeColours]{};
  int32_t fixedCount_ = 0;
  alignas(32) int16_t fixedMin_[kCubeColours]{};
  alignas(32) uint32_t saving_[kCubeColours]{};
  int64_t baseAfter_[kCubeColours / 16 + 1]{};
  alignas(32) uint32_t trialSaving_[kCubeColours]{};
};

// Gathers the non-empty bins, heaviest first, into `bins` (their cube
// colours), with their weights and the weights scaled for the savings sweep.
// Returns the shift by which the scaled weights were divided.
int32_t PrepareBins(const int32_t (&histogram)[kCubeColours], Space& space,
                    int32_t (&bins)[kCubeColours]) {
  int32_t count = 0;
  for (int32_t bin = 0; bin < kCubeColours; ++bin) {
    if (histogram[bin] != 0) bins[count++] = bin;
  }
  // Heaviest first, so that a losing trial's cost passes the best soon.
  std::sort(bins, bins + count, [&](int32_t a, int32_t b) {
    return histogram[a] != histogram[b] ? histogram[a] > histogram[b] : a < b;
  });
  const int32_t heaviest = count > 0 ? histogram[bins[0]] : 0;
  for (int32_t i = 0; i < count; ++i) space.weights[i] = histogram[bins[i]];
  space.binCount = count;

  int32_t shift = 0;
  while ((static_cast<int64_t>(heaviest) + (int64_t{1} << shift) - 1) >> shift >= kScaledWeightLimit) {
    ++shift;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int64_t w = space.weights[i];
    space.scaledWeights[i] = static_cast<int16_t>((w + (int64_t{1} << shift) - 1) >> shift);
  }
  return shift;
}

}  // namespace

void ImageConverter::SearchPalette() {
  const ConversionSettings& options = settings();
  const int32_t colourCount = options.colourCount;

  for (PaletteEntry& entry : palette) entry.levels = {0, 0, 0};
  int32_t bins[kCubeColours];
  const int32_t shift = PrepareBins(histogram, paletteSearchSpace, bins);
  PaletteSearch search(palette, paletteSearchSpace, bins, distanceTable, colourCount, shift,
                       vectorLevel);

  // With colour 0 black, entry 0 is never searched but still shows its black.
  int32_t firstEntry = options.colourZeroBlack ? 1 : 0;
  firstSearchPasses = search.RunPasses(firstEntry, true);
  secondSearchPasses = 0;

  const bool foundWhite = search.PlaceWhite();
  if (options.forceWhite && !foundWhite) {
    palette[firstEntry].levels = {7, 7, 7};
    ++firstEntry;
    secondSearchPasses = search.RunPasses(firstEntry, false);
  }
  search.PlaceWhite();

  for (PaletteEntry& entry : palette) {
    for (int32_t ch = 0; ch < 3; ++ch) entry.rgb8[ch] = entry.levels[ch] * 255 / 7;
  }
}

}  // namespace pixolo
