// The exact YJK encoder: the fast form on a whole 256 x 424 screen (27,136
// groups; "groups" counts them), and the plain form (engine/reference/) beside it on a small
// picture, which also checks that the fast form gives the same bytes there
// and fails (skips with an error) when it does not.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/reference/yjk_encoder.h"
#include "engine/yjk_encoder.h"
#include "tests/support/pictures.h"

namespace pixolo {
namespace {

struct Planes {
  PictureSize size;
  WorkGrid workGrid{};
  YjkPlane plane{};
};

// The synthetic picture of `kind` at one work-grid cell per screen dot.
std::unique_ptr<Planes> PictureOf(test::PictureKind kind, int32_t width, int32_t height) {
  auto p = std::make_unique<Planes>();
  p->size = {width, height};
  const std::vector<uint8_t> bmp = test::MakePicture(kind, width, height, 7);
  // A bottom-up file of blue, green, red dots; rows of a width that is a
  // multiple of 4 need no padding.
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bmp.data() + kBitmapHeaderSize + static_cast<size_t>(height - 1 - y) * width * 3;
    for (int32_t x = 0; x < width; ++x) {
      for (int32_t c = 0; c < 3; ++c) p->workGrid[y][x][c] = row[x * 3 + 2 - c];
    }
  }
  return p;
}

void BM_EncodeYjk(benchmark::State& state, test::PictureKind kind, bool intermediate, int32_t height) {
  auto p = PictureOf(kind, kYjkWidth, height);
  for (auto _ : state) {
    EncodeYjk(p->workGrid, p->size, intermediate, p->plane);
    benchmark::ClobberMemory();
  }
  state.counters["groups"] = static_cast<double>(p->size.width / kYjkGroupDots * p->size.height);
}

// The plain form on a 32 x 16 corner of the picture (128 groups).
void BM_PlainEncodeYjk(benchmark::State& state, test::PictureKind kind, bool intermediate) {
  auto plain = PictureOf(kind, 32, 16);
  for (auto _ : state) {
    reference::EncodeYjk(plain->workGrid, plain->size, intermediate, plain->plane);
    benchmark::ClobberMemory();
  }
  auto fast = std::make_unique<Planes>();
  std::memcpy(fast->workGrid, plain->workGrid, sizeof fast->workGrid);
  EncodeYjk(fast->workGrid, plain->size, intermediate, fast->plane);
  if (std::memcmp(fast->plane, plain->plane, sizeof fast->plane) != 0) {
    state.SkipWithError("the fast YJK encoder differs from its plain form");
  }
  state.counters["groups"] = static_cast<double>(plain->size.width / kYjkGroupDots * plain->size.height);
}

using test::PictureKind;
BENCHMARK_CAPTURE(BM_EncodeYjk, photo, PictureKind::kPhoto, false, kPlaneHeight)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeYjk, photo_intermediate, PictureKind::kPhoto, true, kPlaneHeight)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeYjk, gradient, PictureKind::kGradient, false, kPlaneHeight)
    ->Unit(benchmark::kMillisecond);
// Dots of unrelated colours, the search's slowest case (some 750 us a
// group): 16 lines, so that the tests' single run stays brief.
BENCHMARK_CAPTURE(BM_EncodeYjk, noise_16_lines, PictureKind::kNoise, false, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainEncodeYjk, photo, PictureKind::kPhoto, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainEncodeYjk, photo_intermediate, PictureKind::kPhoto, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainEncodeYjk, noise, PictureKind::kNoise, false)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pixolo
