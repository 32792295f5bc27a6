// The local contrast with AVX2, sixteen dots at a time, exactly as
// reference::MeasureContrast. Compiled with -mavx2: nothing here may be
// called unless the processor has AVX2 (see vector_dispatch.cpp).
#include <immintrin.h>

#include "engine/local_contrast.h"

namespace pixolo {
namespace {

// One picture row per channel as 16-bit values, with the edge dots repeated
// one place beyond both ends, so that the neighbours clamped at the left and
// right borders are simply the next values in the row.
constexpr int32_t kLead = 16;  // the row's first dot is at index kLead
constexpr int32_t kRowLength = kLead + kPlaneWidth + 32;
using ChannelRows = int16_t[3][kRowLength];

// Sixteen dots of the work grid from `cells` on, their red, green and blue
// as 16-bit values in dot order (the values are 0..255).
inline void SplitChannels(const int32_t (*cells)[4], __m256i (&channels)[3]) {
  __m256i halves[2][3];
  for (int32_t h = 0; h < 2; ++h) {
    __m256i v[4];
    for (int32_t j = 0; j < 4; ++j) {
      v[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells[8 * h + 2 * j]));
    }
    // v[j] holds dots 2j and 2j + 1, one per 128-bit half.
    const __m256i rg01 = _mm256_unpacklo_epi32(v[0], v[1]);  // dots 0, 2 | 1, 3
    const __m256i ba01 = _mm256_unpackhi_epi32(v[0], v[1]);
    const __m256i rg23 = _mm256_unpacklo_epi32(v[2], v[3]);  // dots 4, 6 | 5, 7
    const __m256i ba23 = _mm256_unpackhi_epi32(v[2], v[3]);
    // Dots 0, 2, 4, 6 | 1, 3, 5, 7 of each channel, then in dot order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    halves[h][0] = _mm256_permutevar8x32_epi32(_mm256_unpacklo_epi64(rg01, rg23), order);
    halves[h][1] = _mm256_permutevar8x32_epi32(_mm256_unpackhi_epi64(rg01, rg23), order);
    halves[h][2] = _mm256_permutevar8x32_epi32(_mm256_unpacklo_epi64(ba01, ba23), order);
  }
  for (int32_t c = 0; c < 3; ++c) {
    // packs works within 128-bit halves: 0-3 8-11 | 4-7 12-15, put in order.
    channels[c] = _mm256_permute4x64_epi64(_mm256_packs_epi32(halves[0][c], halves[1][c]), 0xD8);
  }
}

void SpreadRow(const WorkGrid& grid, int32_t row, int32_t width, ChannelRows& rows) {
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    __m256i channels[3];
    SplitChannels(&grid[row][x], channels);
    for (int32_t c = 0; c < 3; ++c) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows[c] + kLead + x), channels[c]);
    }
  }
  for (int32_t c = 0; c < 3; ++c) {
    int16_t* out = rows[c] + kLead;
    for (int32_t rest = x; rest < width; ++rest) out[rest] = static_cast<int16_t>(grid[row][rest][c]);
    out[-1] = out[0];
    out[width] = out[width - 1];
  }
}

inline __m256i Load16(const int16_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// floor((v - n)^2 / 4) for 16 dots.
inline __m256i QuarterSquare(__m256i v, const int16_t* neighbour) {
  const __m256i d = _mm256_sub_epi16(v, Load16(neighbour));
  return _mm256_srli_epi16(_mm256_mullo_epi16(d, d), 2);
}

// From the sums S of eight dots: floor(3 * sqrt(S * weight / 5 + 1)), at most 511.
template <int32_t kWeight>
inline __m256i ValueOfSum(__m256i sum) {
  static_assert(kWeight >= 2 && kWeight <= 4);
  const __m256i zero = _mm256_setzero_si256();
  // sum * weight (below 2^21) by shifts.
  __m256i weighted = _mm256_slli_epi32(sum, kWeight == 4 ? 2 : 1);
  if (kWeight == 3) weighted = _mm256_add_epi32(weighted, sum);
  // weighted / 5: the single-precision quotient is off by at most one.
  __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(weighted), _mm256_set1_ps(0.2f)));
  const __m256i rest = _mm256_sub_epi32(weighted, _mm256_add_epi32(_mm256_slli_epi32(q, 2), q));
  q = _mm256_sub_epi32(q, _mm256_cmpgt_epi32(rest, _mm256_set1_epi32(4)));
  q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(zero, rest));
  // floor(3 * sqrt(m)) is the integer square root of 9m. Past 9 * 29014 it is
  // at least 511, the limit, so 9m is lowered to that first; the estimate
  // n * rsqrt(n) is then within 0.2 of the root (relative error below
  // 1.5 * 2^-12), and one step either way makes it exact.
  const __m256i m = _mm256_add_epi32(q, _mm256_set1_epi32(1));
  const __m256i nine =
      _mm256_min_epi32(_mm256_add_epi32(_mm256_slli_epi32(m, 3), m), _mm256_set1_epi32(9 * 29014));
  const __m256 n = _mm256_cvtepi32_ps(nine);
  __m256i k = _mm256_cvttps_epi32(_mm256_mul_ps(n, _mm256_rsqrt_ps(n)));
  k = _mm256_add_epi32(k, _mm256_cmpgt_epi32(_mm256_mullo_epi32(k, k), nine));
  const __m256i next = _mm256_add_epi32(k, _mm256_set1_epi32(1));
  k = _mm256_sub_epi32(k, _mm256_cmpgt_epi32(_mm256_add_epi32(nine, _mm256_set1_epi32(1)),
                                             _mm256_mullo_epi32(next, next)));
  return _mm256_min_epi32(k, _mm256_set1_epi32(kChannelValueLimit));
}

// (sum of the three channel values / 3, at most 511) / 2 for eight dots.
// sum * 43691 >> 17 is sum / 3 for sums below 2^17, and the sums are at most 1533.
inline __m256i ContrastOfSum(__m256i sum) {
  const __m256i third = _mm256_srli_epi32(_mm256_mullo_epi32(sum, _mm256_set1_epi32(43691)), 17);
  return _mm256_srli_epi32(_mm256_min_epi32(third, _mm256_set1_epi32(kChannelValueLimit)), 1);
}

// The channel values floor(3 * sqrt(m)), m = S * weight / 5 + 1, lowered to
// 511, of 16 dots, for the channel rows above, at and below the dots. The
// results come in two vectors of eight, dots 0-3 and 8-11 in the first and
// 4-7 and 12-15 in the second (the order in which 16-bit lanes unpack).
template <int32_t kWeight>
inline void ChannelValuesAvx2(const int16_t* up, const int16_t* at, const int16_t* down,
                              __m256i& low, __m256i& high) {
  const __m256i v = Load16(at);
  const __m256i dUp = _mm256_sub_epi16(v, Load16(up));
  const __m256i dDown = _mm256_sub_epi16(v, Load16(down));
  const __m256i dLeft = _mm256_sub_epi16(v, Load16(at - 1));
  const __m256i dRight = _mm256_sub_epi16(v, Load16(at + 1));
  // Direct neighbours: squares summed in pairs into 32 bits.
  const __m256i vertLow = _mm256_unpacklo_epi16(dUp, dDown);
  const __m256i vertHigh = _mm256_unpackhi_epi16(dUp, dDown);
  const __m256i horLow = _mm256_unpacklo_epi16(dLeft, dRight);
  const __m256i horHigh = _mm256_unpackhi_epi16(dLeft, dRight);
  __m256i sumLow = _mm256_add_epi32(_mm256_madd_epi16(vertLow, vertLow), _mm256_madd_epi16(horLow, horLow));
  __m256i sumHigh =
      _mm256_add_epi32(_mm256_madd_epi16(vertHigh, vertHigh), _mm256_madd_epi16(horHigh, horHigh));
  // Diagonal neighbours: each square (at most 65025, exact in 16 unsigned
  // bits) divided by 4 on its own; the four quarters stay below 65536.
  const __m256i diagonals =
      _mm256_add_epi16(_mm256_add_epi16(QuarterSquare(v, up - 1), QuarterSquare(v, up + 1)),
                       _mm256_add_epi16(QuarterSquare(v, down - 1), QuarterSquare(v, down + 1)));
  const __m256i zero = _mm256_setzero_si256();
  sumLow = _mm256_add_epi32(sumLow, _mm256_unpacklo_epi16(diagonals, zero));
  sumHigh = _mm256_add_epi32(sumHigh, _mm256_unpackhi_epi16(diagonals, zero));
  low = ValueOfSum<kWeight>(sumLow);
  high = ValueOfSum<kWeight>(sumHigh);
}

}  // namespace

void MeasureContrastAvx2(PictureSize size, bool intermediateColours, WorkGrid& workGrid,
                         DotPlane& carryWeights) {
  const int32_t width = size.width, height = size.height;
  const bool carry = intermediateColours;
  alignas(32) ChannelRows rows[3] = {};  // picture rows y live in rows[y % 3]
  SpreadRow(workGrid, 0, width, rows[0]);
  for (int32_t a = 0; a < height; ++a) {
    const int32_t up = a > 0 ? a - 1 : 0;
    const int32_t down = a + 1 < height ? a + 1 : height - 1;
    if (down != a) SpreadRow(workGrid, down, width, rows[down % 3]);
    for (int32_t x = 0; x < width; x += 16) {
      // Red, green and blue with their weights.
      __m256i low[3], high[3];
      const int32_t offset = kLead + x;
      const ChannelRows& above = rows[up % 3];
      const ChannelRows& here = rows[a % 3];
      const ChannelRows& below = rows[down % 3];
      ChannelValuesAvx2<kContrastChannelWeights[0]>(above[0] + offset, here[0] + offset,
                                                    below[0] + offset, low[0], high[0]);
      ChannelValuesAvx2<kContrastChannelWeights[1]>(above[1] + offset, here[1] + offset,
                                                    below[1] + offset, low[1], high[1]);
      ChannelValuesAvx2<kContrastChannelWeights[2]>(above[2] + offset, here[2] + offset,
                                                    below[2] + offset, low[2], high[2]);
      const __m256i totalLow = _mm256_add_epi32(_mm256_add_epi32(low[0], low[1]), low[2]);
      const __m256i totalHigh = _mm256_add_epi32(_mm256_add_epi32(high[0], high[1]), high[2]);
      // Packing the two halves lane by lane puts the 16 dots back in order.
      const __m256i contrast = _mm256_packs_epi32(ContrastOfSum(totalLow), ContrastOfSum(totalHigh));
      alignas(32) int16_t values[16];
      _mm256_store_si256(reinterpret_cast<__m256i*>(values), contrast);
      const int32_t count = width - x < 16 ? width - x : 16;
      for (int32_t j = 0; j < count; ++j) workGrid[a][x + j][kContrast] = values[j];
      if (count == 16) {
        const __m256i limit = _mm256_set1_epi32(carry ? 255 : 0);
        const __m256i keep = _mm256_set1_epi32(carry ? -1 : 0);
        const __m256i low = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(contrast));
        const __m256i high = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(contrast, 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&carryWeights[a][x]),
                            _mm256_and_si256(_mm256_sub_epi32(limit, low), keep));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&carryWeights[a][x + 8]),
                            _mm256_and_si256(_mm256_sub_epi32(limit, high), keep));
      } else {
        for (int32_t j = 0; j < count; ++j) carryWeights[a][x + j] = carry ? 255 - values[j] : 0;
      }
    }
  }
}

}  // namespace pixolo
