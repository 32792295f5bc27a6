// The palette entry search's kernels with AVX2. Compiled with -mavx2:
// nothing here may be called unless the processor has AVX2 (see
// vector_dispatch.cpp).
#include <immintrin.h>

#include "engine/palette_search_kernels.h"

namespace pixolo {

namespace {

// Two blocks of 16 bins at a time, their minima kept in registers.
void LeastOfAvx2(const PaletteSearchSpace& space, const int32_t* colours, int32_t count,
                 int32_t padded, int16_t* least) {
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

// Each lane of a and b is below 2^31, so two lanes add up within 32 bits
// unsigned (the pair sums of hadd); the rest is added in 64 bits. Returns
// (total of a, total of b).
inline __m128i PairTotals(__m256i a, __m256i b) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i pairs = _mm256_hadd_epi32(a, b);  // a a b b | a a b b
  const __m256i lo = _mm256_unpacklo_epi32(pairs, zero);
  const __m256i hi = _mm256_unpackhi_epi32(pairs, zero);
  const __m256i ab = _mm256_add_epi64(_mm256_unpacklo_epi64(lo, hi), _mm256_unpackhi_epi64(lo, hi));
  return _mm_add_epi64(_mm256_castsi256_si128(ab), _mm256_extracti128_si256(ab, 1));
}

inline __m256i Load16(const int16_t* at) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(at));
}

// The cost of a trial (see PaletteSearchKernels::trialCostSplit), the products taken with madd on the two 15-bit halves of
// the weights (only the low ones when kHigh is false: every weight is below
// 2^15), two blocks of 16 bins at a time. A distance is at most 8191, so a
// pair of products is below 2^29 and a lane of two blocks below 2^30.
template <bool kHigh>
int64_t TrialCostSplitAvx2(const int16_t* fixedMin, const int16_t* const* rows, int32_t rowCount,
                           const int16_t* weightLow, const int16_t* weightHigh, int32_t padded,
                           const int64_t* baseAfter, int64_t saving, int64_t bestCost) {
  const auto add = [&](__m128i both) {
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
inline __m256i WeightedGain(__m256i least, const int16_t* row, __m256i w) {
  const __m256i d = _mm256_load_si256(reinterpret_cast<const __m256i*>(row));
  return _mm256_madd_epi16(_mm256_subs_epu16(least, d), w);
}

// Four colours at a time, sharing the loads of the fixed minimum and the
// weights.
void SavingsAvx2(const PaletteSearchSpace& space, const int16_t* scaledWeights,
                 const int16_t* fixedMin, int32_t padded, const int32_t* colours, int32_t count,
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
void TrialSavingsAvx2(const uint32_t* saving, const MixMap* maps, int32_t mapCount,
                      uint32_t* trialSaving) {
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
  const auto run = [saving](int32_t at) {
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
int32_t MostSavingAvx2(const uint32_t* trialSaving) {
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

int32_t ListAtLeastAvx2(const uint32_t* trialSaving, uint32_t least, int32_t* out) {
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
int32_t SavingRowsAvx2(const OwnMaps& maps, const uint32_t* saving, int32_t c, const int16_t* table,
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

// The terms of 16 bins at a time, each picked out of its 8-value table by a
// byte shuffle.
void BuildDistancesAvx2(const LiveBins& bins, int32_t count, int32_t padded,
                        PaletteSearchSpace& space) {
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

}  // namespace

// The SSE2 cost stands in for the split ones only for weights of 2^30 and
// more, which no picture gives.
const PaletteSearchKernels kAvx2PaletteSearchKernels = {
    .leastOf = LeastOfAvx2,
    .trialCost = TrialCostSse2,
    .trialCostSplit = TrialCostSplitAvx2<true>,
    .trialCostLow = TrialCostSplitAvx2<false>,
    .savings = SavingsAvx2,
    .trialSavings = TrialSavingsAvx2,
    .buildDistances = BuildDistancesAvx2,
    .mostSaving = MostSavingAvx2,
    .listAtLeast = ListAtLeastAvx2,
    .savingRows = SavingRowsAvx2,
};

}  // namespace pixolo
