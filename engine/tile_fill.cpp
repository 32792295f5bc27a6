// Filling flat blocks with dither patterns of two palette entries.
//
// A block is 4 dots wide and 4 lines high in interlaced mode, 2 lines high
// otherwise. A flat block whose mean colour is matched best by a mix of two
// entries (not by a single entry) is laid out dot pair by dot pair with the
// pattern of the level that pair's own best mix chose. Dots that stray more
// than 4 from the block mean stay free for the pair quantiser.
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "engine/image_converter.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PIXOLO_X86 1
#endif

namespace pixolo {

namespace {

struct Mix {
  int32_t first = 0;
  int32_t second = 0;
  int32_t level = 0;
};

struct MixSearch {
  const Palette& palette;
  const int32_t (&mixPairTable)[kPaletteEntries][kPaletteEntries];
  int32_t colourCount;
  int32_t pairThreshold;
  int32_t levels;  // N: dots per block
  int32_t middleLow;
  int32_t middleHigh;

  // The pair and level whose mix, ((N - k) * first + k * second) / divisor
  // per channel, lies nearest to `target` in squared error. Pairs are walked
  // by first entry, then second entry, then level; the first of equal errors
  // wins.
  Mix Best(const int32_t (&target)[3], int32_t divisor) const {
    Mix best;
    int32_t bestError = std::numeric_limits<int32_t>::max();
    for (int32_t i = 0; i < colourCount; ++i) {
      const auto& first = palette[i].rgb8;
      for (int32_t j = i; j < colourCount; ++j) {
        const auto& second = palette[j].rgb8;
        bool close = true;
        for (int c = 0; c < 3; ++c) {
          if (std::abs(first[c] - second[c]) > pairThreshold) close = false;
        }
        if (!close) continue;
        const bool everyLevel = mixPairTable[i][j] == 1;
        for (int32_t k = 0; k <= levels; ++k) {
          if (!everyLevel && (k < middleLow || k > middleHigh)) continue;
          int32_t error = 0;
          for (int c = 0; c < 3; ++c) {
            const int32_t mix = ((levels - k) * first[c] + k * second[c]) / divisor;
            const int32_t d = target[c] - mix;
            error += d * d;
          }
          if (error < bestError) {
            bestError = error;
            best = {i, j, k};
          }
        }
      }
    }
    return best;
  }
};

#if PIXOLO_X86

#define PIXOLO_AVX2 __attribute__((target("avx2")))

// The candidates of one search, walked once ahead: their mix colours in walk
// order, each colour only at its first candidate (a later candidate of the
// same colour has the same error and never replaces the first), eight at a
// time. Red and green are kept as a pair of 16-bit values, blue beside a 0.
class CandidateTable {
 public:
  static constexpr int32_t kMaxCandidates = kPaletteEntries * (kPaletteEntries + 1) / 2 * 17 + 8;

  void Build(const MixSearch& search, int32_t divisor) {
    count_ = 0;
    // Colours already listed: an open-addressed set of packed colours.
    constexpr int32_t kSlots = 8192;
    int32_t seen[kSlots];
    for (int32_t& slot : seen) slot = -1;
    for (int32_t i = 0; i < search.colourCount; ++i) {
      const auto& first = search.palette[i].rgb8;
      for (int32_t j = i; j < search.colourCount; ++j) {
        const auto& second = search.palette[j].rgb8;
        bool close = true;
        for (int c = 0; c < 3; ++c) {
          if (std::abs(first[c] - second[c]) > search.pairThreshold) close = false;
        }
        if (!close) continue;
        const bool everyLevel = search.mixPairTable[i][j] == 1;
        for (int32_t k = 0; k <= search.levels; ++k) {
          if (!everyLevel && (k < search.middleLow || k > search.middleHigh)) continue;
          int32_t mix[3];
          for (int c = 0; c < 3; ++c) mix[c] = ((search.levels - k) * first[c] + k * second[c]) / divisor;
          const int32_t key = mix[0] << 18 | mix[1] << 9 | mix[2];  // each at most 510
          uint32_t slot = (static_cast<uint32_t>(key) * 2654435761u) >> 19;
          while (seen[slot] >= 0 && seen[slot] != key) slot = (slot + 1) & (kSlots - 1);
          if (seen[slot] == key) continue;
          seen[slot] = key;
          redGreen_[count_] = mix[0] | mix[1] << 16;
          blue_[count_] = mix[2];
          mixes_[count_] = {i, j, k};
          ++count_;
        }
      }
    }
    // Padding far from every target: its error never wins.
    padded_ = count_ == 0 ? 8 : (count_ + 7) & ~7;
    for (int32_t n = count_; n < padded_; ++n) {
      redGreen_[n] = (-20000 & 0xFFFF) | (-20000 << 16);
      blue_[n] = -20000 & 0xFFFF;
      mixes_[n] = {};
    }
  }

  // The first candidate of least squared error to `target` (channel values
  // at most 510, so the differences fit in 16 bits and madd sums the squares).
  PIXOLO_AVX2 const Mix& Best(const int32_t (&target)[3]) const {
    const __m256i targetRedGreen = _mm256_set1_epi32(target[0] | target[1] << 16);
    const __m256i targetBlue = _mm256_set1_epi32(target[2]);
    __m256i best = _mm256_set1_epi32(std::numeric_limits<int32_t>::max());
    __m256i bestIndex = _mm256_setzero_si256();
    __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i step = _mm256_set1_epi32(8);
    for (int32_t n = 0; n < padded_; n += 8) {
      const __m256i drg = _mm256_sub_epi16(
          targetRedGreen, _mm256_load_si256(reinterpret_cast<const __m256i*>(redGreen_ + n)));
      const __m256i db =
          _mm256_sub_epi16(targetBlue, _mm256_load_si256(reinterpret_cast<const __m256i*>(blue_ + n)));
      const __m256i error = _mm256_add_epi32(_mm256_madd_epi16(drg, drg), _mm256_madd_epi16(db, db));
      // Each lane keeps its first least error; lanes see their candidates in order.
      const __m256i smaller = _mm256_cmpgt_epi32(best, error);
      best = _mm256_min_epi32(best, error);
      bestIndex = _mm256_blendv_epi8(bestIndex, index, smaller);
      index = _mm256_add_epi32(index, step);
    }
    alignas(32) int32_t errors[8], indices[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(errors), best);
    _mm256_store_si256(reinterpret_cast<__m256i*>(indices), bestIndex);
    int32_t winner = 0;
    for (int32_t lane = 1; lane < 8; ++lane) {
      if (errors[lane] < errors[winner] ||
          (errors[lane] == errors[winner] && indices[lane] < indices[winner])) {
        winner = lane;
      }
    }
    return mixes_[indices[winner]];
  }

 private:
  int32_t count_ = 0, padded_ = 0;
  alignas(32) int32_t redGreen_[kMaxCandidates];
  alignas(32) int32_t blue_[kMaxCandidates];
  Mix mixes_[kMaxCandidates];
};

// The block's mean colour (into `mean`) and its flatness count: the channel
// samples within 32 of the mean. Two dots per vector, red, green, blue and
// contrast each; the contrast lanes are left out.
PIXOLO_AVX2 int32_t BlockMeanAvx2(const WorkGrid& grid, int32_t y0, int32_t x0, int32_t blockHeight,
                                  int32_t (&mean)[3], uint32_t& farDots) {
  __m256i dots[8];
  __m256i sum = _mm256_setzero_si256();
  for (int32_t dy = 0; dy < blockHeight; ++dy) {
    dots[2 * dy] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(grid[y0 + dy][x0]));
    dots[2 * dy + 1] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(grid[y0 + dy][x0 + 2]));
    sum = _mm256_add_epi32(sum, _mm256_add_epi32(dots[2 * dy], dots[2 * dy + 1]));
  }
  // The sums are not negative; 4 x H dots is 16 or 8.
  const __m128i total = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  const __m128i quotient = _mm_srli_epi32(total, blockHeight == 4 ? 4 : 3);
  mean[0] = _mm_cvtsi128_si32(quotient);
  mean[1] = _mm_extract_epi32(quotient, 1);
  mean[2] = _mm_extract_epi32(quotient, 2);
  const __m256i meanVector = _mm256_broadcastsi128_si256(quotient);
  const __m256i colourLanes = _mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0);
  int32_t flat = 0;
  farDots = 0;
  for (int32_t n = 0; n < 2 * blockHeight; ++n) {
    const __m256i distance = _mm256_abs_epi32(_mm256_sub_epi32(dots[n], meanVector));
    const __m256i within = _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(33), distance), colourLanes);
    flat += __builtin_popcount(static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(within))));
    // A dot is far when a channel differs from the mean by more than 4.
    const __m256i beyond = _mm256_and_si256(_mm256_cmpgt_epi32(distance, _mm256_set1_epi32(4)), colourLanes);
    const uint32_t bits = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(beyond)));
    farDots |= ((bits & 0x07) != 0 ? 1u : 0u) << (2 * n);
    farDots |= ((bits & 0x70) != 0 ? 1u : 0u) << (2 * n + 1);
  }
  return flat;
}

#endif

}  // namespace

void ImageConverter::FillTiles() {
  if (settings_.tiles == 0) return;

  const bool interlaced = settings_.interlace != 0;
  const int32_t blockHeight = interlaced ? 4 : 2;
  const int32_t levels = 4 * blockHeight;
  const MixSearch search{palette,
                         mixPairTable,
                         settings_.colourCount,
                         pairThreshold,
                         levels,
                         levels / 2 - 1,
                         levels / 2 + 1};
  const int32_t flatMinimum = 6 * blockHeight;

#if PIXOLO_X86
  // With AVX2 the candidates of the two searches are listed once and then
  // compared eight at a time.
  const bool vector = vectorLevel == VectorLevel::kBest && __builtin_cpu_supports("avx2");
  CandidateTable blockCandidates, pairCandidates;  // about 90 KB of stack
  if (vector) {
    blockCandidates.Build(search, levels);
    pairCandidates.Build(search, levels / 2);
  }
  auto bestForBlock = [&](const int32_t (&target)[3]) -> Mix {
    if (vector) return blockCandidates.Best(target);
    return search.Best(target, levels);
  };
  auto bestForPair = [&](const int32_t (&target)[3]) -> Mix {
    if (vector) return pairCandidates.Best(target);
    return search.Best(target, levels / 2);
  };
#else
  auto bestForBlock = [&](const int32_t (&target)[3]) { return search.Best(target, levels); };
  auto bestForPair = [&](const int32_t (&target)[3]) { return search.Best(target, levels / 2); };
#endif

  for (int32_t y0 = 0; y0 < height; y0 += blockHeight) {
    for (int32_t x0 = 0; x0 < width; x0 += 4) {
      // Rows past the picture lie inside the grid and read as black.
      int32_t mean[3] = {0, 0, 0};
      int32_t flat = 0;
      // Bit 4 * dy + dx: the dot differs from the mean by more than 4.
      uint32_t farDots = 0;
#if PIXOLO_X86
      if (vector) {
        flat = BlockMeanAvx2(workGrid, y0, x0, blockHeight, mean, farDots);
      } else
#endif
      {
        for (int32_t dy = 0; dy < blockHeight; ++dy)
          for (int32_t dx = 0; dx < 4; ++dx)
            for (int c = 0; c < 3; ++c) mean[c] += workGrid[y0 + dy][x0 + dx][c];
        for (int c = 0; c < 3; ++c) mean[c] /= 4 * blockHeight;

        for (int32_t dy = 0; dy < blockHeight; ++dy) {
          for (int32_t dx = 0; dx < 4; ++dx) {
            for (int c = 0; c < 3; ++c) {
              const int32_t distance = std::abs(workGrid[y0 + dy][x0 + dx][c] - mean[c]);
              if (distance <= 32) ++flat;
              if (distance > 4) farDots |= 1u << (4 * dy + dx);
            }
          }
        }
      }
      if (flat < flatMinimum) continue;

      const int32_t blockLevel = bestForBlock(mean).level;
      if (blockLevel == 0 || blockLevel == levels) continue;

      // One candidate per column pair, shared by its two dots.
      Mix chosen[4][2];
      for (int32_t dy = 0; dy < blockHeight; ++dy) {
        for (int32_t dx = 0; dx < 4; dx += 2) {
          const int32_t* left = workGrid[y0 + dy][x0 + dx];
          const int32_t* right = workGrid[y0 + dy][x0 + dx + 1];
          const int32_t sum[3] = {left[0] + right[0], left[1] + right[1], left[2] + right[2]};
          chosen[dy][dx / 2] = bestForPair(sum);
        }
      }

      for (int32_t dy = 0; dy < blockHeight; ++dy) {
        for (int32_t dx = 0; dx < 4; ++dx) {
          const Mix& mix = chosen[dy][dx / 2];
          const int32_t entry = patternTable[mix.level][4 * dy + dx] == 1 ? mix.second : mix.first;
          const bool near = (farDots >> (4 * dy + dx) & 1) == 0;
          tilePlane[y0 + dy][x0 + dx] = near ? 256 + entry : 0;
        }
      }
    }
  }
}

}  // namespace pixolo
