// The palette entry search's kernels with SSE2, which every x86-64
// processor has; the kernels without an SSE2 form are the plain ones.
#include <emmintrin.h>

#include "engine/palette_search_kernels.h"

namespace pixolo {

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

namespace {

void LeastOfSse2(const PaletteSearchSpace& space, const int32_t* colours, int32_t count,
                 int32_t padded, int16_t* least) {
  for (int32_t i = 0; i < padded; i += 8) {
    __m128i m = _mm_set1_epi16(kNoColour);
    for (int32_t n = 0; n < count; ++n) {
      m = _mm_min_epi16(
          m, _mm_load_si128(reinterpret_cast<const __m128i*>(RowOf(space, colours[n], padded) + i)));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(least + i), m);
  }
}

void SavingsSse2(const PaletteSearchSpace& space, const int16_t* scaledWeights,
                 const int16_t* fixedMin, int32_t padded, const int32_t* colours, int32_t count,
                 uint32_t* saving) {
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

}  // namespace

const PaletteSearchKernels kSse2PaletteSearchKernels = {
    .leastOf = LeastOfSse2,
    .trialCost = TrialCostSse2,
    .trialCostSplit = nullptr,
    .trialCostLow = nullptr,
    .savings = SavingsSse2,
    .trialSavings = TrialSavingsScalar,
    .buildDistances = BuildDistancesScalar,
    .mostSaving = MostSavingScalar,
    .listAtLeast = ListAtLeastScalar,
    .savingRows = SavingRowsScalar,
};

}  // namespace pixolo
