// The pair quantiser with AVX2, eight pairs at a time, exactly as
// reference::QuantisePairs. Compiled with -mavx2: nothing here may be called
// unless the processor has AVX2 (see vector_dispatch.cpp).
#include <immintrin.h>

#include "engine/pair_quantiser.h"
#include "engine/reference/pair_quantiser.h"

namespace pixolo {
namespace {

// The palette as vectors, every channel value times 4: each entry's red and
// green as a pair of 16-bit values, its blue beside a 0, and beside a 0 its
// index less one, each repeated eight times.
struct PaletteVectors {
  __m256i redGreen[kPaletteEntries], blue[kPaletteEntries], index[kPaletteEntries];
  // Entries 0-7 and 8-15 of each channel, for looking an index up.
  __m256i table[3][2];
  int32_t count;
};

// For eight dots: the palette index nearest to (r, g, b), the lowest on a tie.
// The channel values lie between -255 and 510; times 4, they and their
// differences to the palette's (0..1020) fit in 16 bits. madd then sums
// 16 times the squared distance, and with the blue difference paired with 1
// on one side and the index on the other it adds the index as well: the
// least of these keys is the nearest entry, the lowest index on a tie, and
// its low four bits are the index.
inline __m256i NearestEntries(const PaletteVectors& pal, __m256i r, __m256i g, __m256i b) {
  const __m256i low16 = _mm256_set1_epi32(0xFFFF);
  const __m256i redGreen =
      _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(r, 2), low16), _mm256_slli_epi32(g, 18));
  const __m256i blue = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(b, 2), low16),
                                       _mm256_set1_epi32(1 << 16));
  __m256i best = _mm256_set1_epi32(-1);
  for (int32_t i = 0; i < pal.count; ++i) {
    const __m256i drg = _mm256_sub_epi16(redGreen, pal.redGreen[i]);
    const __m256i db = _mm256_sub_epi16(blue, pal.blue[i]);  // (4 * difference, 1)
    const __m256i key = _mm256_add_epi32(_mm256_madd_epi16(drg, drg),
                                         _mm256_madd_epi16(db, _mm256_add_epi16(db, pal.index[i])));
    best = _mm256_min_epu32(best, key);
  }
  return _mm256_and_si256(best, _mm256_set1_epi32(kPaletteEntries - 1));
}

// One channel of the palette entries `index` (0..15) for eight dots.
inline __m256i Lookup(const __m256i (&table)[2], __m256i index) {
  const __m256i low = _mm256_permutevar8x32_epi32(table[0], index);
  const __m256i high = _mm256_permutevar8x32_epi32(table[1], index);
  return _mm256_blendv_epi8(low, high, _mm256_cmpgt_epi32(index, _mm256_set1_epi32(7)));
}

// Splits 16 consecutive ints into the eight at even and the eight at odd
// offsets.
inline void SplitEvenOdd(const int32_t* p, __m256i& even, __m256i& odd) {
  const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const __m256i a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), order);
  const __m256i b =
      _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8)), order);
  even = _mm256_permute2x128_si256(a, b, 0x20);
  odd = _mm256_permute2x128_si256(a, b, 0x31);
}

// Red, green and blue of the 16 work grid cells from `cells` on, split into
// the eight at even and the eight at odd columns.
inline void LoadDots(const int32_t (*cells)[4], __m256i (&even)[3], __m256i (&odd)[3]) {
  __m256i v[8];
  for (int32_t j = 0; j < 8; ++j) v[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells[2 * j]));
  // v[j]: the two dots of pair j, four values each, one dot per 128-bit half.
  __m256i rg[4], ba[4];
  for (int32_t j = 0; j < 4; ++j) {
    rg[j] = _mm256_unpacklo_epi32(v[2 * j], v[2 * j + 1]);
    ba[j] = _mm256_unpackhi_epi32(v[2 * j], v[2 * j + 1]);
  }
  const __m256i red03 = _mm256_unpacklo_epi64(rg[0], rg[1]), red47 = _mm256_unpacklo_epi64(rg[2], rg[3]);
  const __m256i green03 = _mm256_unpackhi_epi64(rg[0], rg[1]), green47 = _mm256_unpackhi_epi64(rg[2], rg[3]);
  const __m256i blue03 = _mm256_unpacklo_epi64(ba[0], ba[1]), blue47 = _mm256_unpacklo_epi64(ba[2], ba[3]);
  even[0] = _mm256_permute2x128_si256(red03, red47, 0x20);
  odd[0] = _mm256_permute2x128_si256(red03, red47, 0x31);
  even[1] = _mm256_permute2x128_si256(green03, green47, 0x20);
  odd[1] = _mm256_permute2x128_si256(green03, green47, 0x31);
  even[2] = _mm256_permute2x128_si256(blue03, blue47, 0x20);
  odd[2] = _mm256_permute2x128_si256(blue03, blue47, 0x31);
}

}  // namespace

// Eight pairs at a time; the pairs past the last full group of eight go one
// by one.
void QuantisePairsAvx2(const PairQuantiserInput& input, IndexPlane& indexPlane) {
  const WorkGrid& workGrid = input.workGrid;
  const DotPlane& carryWeightPlane = input.carryWeightPlane;
  const DotPlane& tilePlane = input.tilePlane;
  const Palette& palette = input.palette;
  const int32_t count = input.colourCount;
  const bool interlaced = input.interlace;
  const int32_t width = input.size.width, height = input.size.height;
  PaletteVectors pal{};
  pal.count = count;
  alignas(32) int32_t channel[3][kPaletteEntries] = {};
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t c = 0; c < 3; ++c) channel[c][i] = palette[static_cast<std::size_t>(i)].rgb8[static_cast<std::size_t>(c)];
    pal.redGreen[i] = _mm256_set1_epi32(4 * channel[0][i] | 4 * channel[1][i] << 16);
    pal.blue[i] = _mm256_set1_epi32(4 * channel[2][i]);
    pal.index[i] = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(i - 1) << 16));
  }
  for (int32_t c = 0; c < 3; ++c) {
    pal.table[c][0] = _mm256_load_si256(reinterpret_cast<const __m256i*>(channel[c]));
    pal.table[c][1] = _mm256_load_si256(reinterpret_cast<const __m256i*>(channel[c] + 8));
  }
  const int32_t vectorWidth = width & ~15;
  const __m256i tileFlag = _mm256_set1_epi32(255);  // tile plane values above it claim the dot
  const __m256i tileBase = _mm256_set1_epi32(256);
  const __m256i towardZero = _mm256_set1_epi32(255);  // added to negative errors before >> 8
  for (int32_t o = 0; o < height; ++o) {
    const bool leftFirst = (o & 1) == 0;  // even rows lead with the left dot of a pair
    for (int32_t x = 0; x < vectorWidth; x += 16) {
      __m256i evenDots[3], oddDots[3];
      LoadDots(&workGrid[o][x], evenDots, oddDots);
      const __m256i(&first)[3] = leftFirst ? evenDots : oddDots;
      const __m256i(&partner)[3] = leftFirst ? oddDots : evenDots;
      __m256i evenValues, oddValues;

      __m256i firstIndex = NearestEntries(pal, first[0], first[1], first[2]);
      SplitEvenOdd(&carryWeightPlane[o][x], evenValues, oddValues);
      const __m256i weight = leftFirst ? oddValues : evenValues;
      __m256i target[3];
      for (int32_t c = 0; c < 3; ++c) {
        const __m256i error = _mm256_mullo_epi32(_mm256_sub_epi32(first[c], Lookup(pal.table[c], firstIndex)), weight);
        // error / 256, truncated toward zero.
        const __m256i carried =
            _mm256_srai_epi32(_mm256_add_epi32(error, _mm256_and_si256(_mm256_srai_epi32(error, 31), towardZero)), 8);
        target[c] = _mm256_add_epi32(partner[c], carried);
      }
      __m256i secondIndex = NearestEntries(pal, target[0], target[1], target[2]);

      SplitEvenOdd(&tilePlane[o][x], evenValues, oddValues);
      const __m256i firstTile = leftFirst ? evenValues : oddValues;
      const __m256i partnerTile = leftFirst ? oddValues : evenValues;
      firstIndex = _mm256_blendv_epi8(firstIndex, _mm256_sub_epi32(firstTile, tileBase),
                                      _mm256_cmpgt_epi32(firstTile, tileFlag));
      secondIndex = _mm256_blendv_epi8(secondIndex, _mm256_sub_epi32(partnerTile, tileBase),
                                       _mm256_cmpgt_epi32(partnerTile, tileFlag));

      // Back into column order, one byte per dot.
      const __m256i evenIndex = leftFirst ? firstIndex : secondIndex;
      const __m256i oddIndex = leftFirst ? secondIndex : firstIndex;
      const __m256i both = _mm256_or_si256(evenIndex, _mm256_slli_epi32(oddIndex, 8));
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(both, _mm256_setzero_si256()), 0x08);
      const __m128i bytes = _mm256_castsi256_si128(packed);
      if (interlaced) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&indexPlane[o][x]), bytes);
      } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&indexPlane[2 * o][x]), bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&indexPlane[2 * o + 1][x]), bytes);
      }
    }
    if (vectorWidth < width) reference::QuantiseRow(input, o, vectorWidth, indexPlane);
  }
}

}  // namespace pixolo
