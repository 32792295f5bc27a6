// Synthetic source pictures for the benchmarks and the tests: deterministic
// for a given seed, written as 24-bit bottom-up bitmap files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pixolo::test {

enum class PictureKind {
  kPhoto,        // smooth shading in several scales with soft edges, like a photograph
  kFlatColours,  // a few rectangles of flat colour
  kGradient,     // linear ramps in every channel
  kNoise,        // every dot random
};

// The bytes of a bitmap file of `width` x `height` dots (width a multiple of
// 4) showing a picture of `kind`.
std::vector<uint8_t> MakePicture(PictureKind kind, int32_t width, int32_t height, uint32_t seed);

// The same picture written as the file at `path`.
void WritePicture(const std::string& path, PictureKind kind, int32_t width, int32_t height,
                  uint32_t seed);

// A small deterministic generator (splitmix64).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in 0..bound-1.
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }

 private:
  uint64_t state_;
};

}  // namespace pixolo::test
