// The YJK group's bytes and colours, the fast exact group search, and the
// stage that runs a search over the picture with its carried error.
#include "engine/yjk_encoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pixolo {
namespace {

constexpr int32_t kChromaMin = -32;
constexpr int32_t kChromaMax = 31;
// Stands for the open end of an interval: far beyond every value the search
// meets, and small enough that sums of a few stay 32-bit.
constexpr int32_t kOpen = 1 << 20;

static_assert(int64_t{3} * kYjkGroupDots * kYjkTargetLimit * kYjkTargetLimit <
                  std::numeric_limits<int32_t>::max(),
              "a group's cost fits a 32-bit integer");

int32_t Clip(int32_t value) { return std::clamp(value, 0, kYjkMaxValue); }

int32_t FloorDiv(int32_t a, int32_t b) { return a / b - (a % b != 0 && a < 0); }
int32_t CeilDiv(int32_t a, int32_t b) { return a / b + (a % b != 0 && a > 0); }

int32_t Square(int32_t v) { return v * v; }

// The chip's blue before clipping: floor((5 Y - 2 J - K + 2) / 4). The right
// shift of a negative value rounds toward minus infinity.
int32_t UnclippedBlue(int32_t y, int32_t j, int32_t k) { return (5 * y - 2 * j - k + 2) >> 2; }

inline int32_t DotCost(const std::array<int32_t, 3>& target, int32_t y, int32_t j, int32_t k) {
  return Square(255 * Clip(y + j) - target[0]) + Square(255 * Clip(y + k) - target[1]) +
         Square(255 * Clip(UnclippedBlue(y, j, k)) - target[2]);
}

// The least cost of one dot over Y = low..high (low <= high) and the smallest
// Y that has it.
inline int32_t LeastDotCost(const std::array<int32_t, 3>& target, int32_t j, int32_t k, int32_t low,
                            int32_t high, int32_t& bestY) {
  int32_t least = DotCost(target, low, j, k);
  bestY = low;
  for (int32_t y = low + 1; y <= high; ++y) {
    const int32_t cost = DotCost(target, y, j, k);
    if (cost < least) {
      least = cost;
      bestY = y;
    }
  }
  return least;
}

// The largest s with s * s <= n, for n >= 0.
int32_t IntegerSquareRoot(int32_t n) {
  int32_t s = static_cast<int32_t>(std::sqrt(static_cast<double>(n)));
  while (s > 0 && int64_t{s} * s > n) --s;
  while (int64_t{s + 1} * (s + 1) <= n) ++s;
  return s;
}

struct Interval {
  int32_t low;
  int32_t high;
};

// The unclipped values v whose shown value clip(v) lies within `reach` of
// `target` (as 255 * shown): an interval, open-ended where it reaches 0 or
// 31. Empty (low > high) when no shown value is near enough.
Interval UnclippedWithin(int32_t target, int32_t reach) {
  const int32_t low = std::max(CeilDiv(target - reach, 255), 0);
  const int32_t high = std::min(FloorDiv(target + reach, 255), kYjkMaxValue);
  if (low > high) return {low, high};
  return {low == 0 ? -kOpen : low, high == kYjkMaxValue ? kOpen : high};
}

// For one dot, the values that a choice of cost at most some U can give:
// Y + J (red), Y + K (green) and 5 Y - 2 J - K + 2 (blue, four of them to
// each unclipped blue value), and the Y they allow together: with
// p = Y + J and q = Y + K, 5 Y - 2 J - K + 2 = 8 Y - 2 p - q + 2.
struct DotLimits {
  Interval red;
  Interval green;
  Interval blue;
  Interval y;
};

using GroupLimits = std::array<DotLimits, kYjkGroupDots>;

// The limits of every dot for choices of cost at most `bound`, and the J and
// K they leave.
struct SearchLimits {
  GroupLimits dots;
  Interval j;
  Interval k;
};

SearchLimits LimitsFor(const YjkTargets& targets, int32_t bound) {
  const int32_t reach = IntegerSquareRoot(bound);
  SearchLimits limits{{}, {kChromaMin, kChromaMax}, {kChromaMin, kChromaMax}};
  for (int32_t d = 0; d < kYjkGroupDots; ++d) {
    DotLimits& l = limits.dots[d];
    l.red = UnclippedWithin(targets[d][0], reach);
    l.green = UnclippedWithin(targets[d][1], reach);
    const Interval blue = UnclippedWithin(targets[d][2], reach);
    l.blue = {blue.low == -kOpen ? -kOpen : 4 * blue.low, blue.high == kOpen ? kOpen : 4 * blue.high + 3};
    l.y = {std::max(CeilDiv(l.blue.low + 2 * l.red.low + l.green.low - 2, 8), 0),
           std::min(FloorDiv(l.blue.high + 2 * l.red.high + l.green.high - 2, 8), kYjkMaxValue)};
    limits.j = {std::max(limits.j.low, l.red.low - l.y.high), std::min(limits.j.high, l.red.high - l.y.low)};
    limits.k = {std::max(limits.k.low, l.green.low - l.y.high),
                std::min(limits.k.high, l.green.high - l.y.low)};
  }
  return limits;
}

// The squared distance from `value` to low..high.
int64_t SquaredDistance(int32_t value, int32_t low, int32_t high) {
  const int64_t d = value < low ? low - value : value > high ? value - high : 0;
  return d * d;
}

// Three times a lower bound of a dot's cost over Y = low..high for (J, K).
// Unclipped, G - R = K - J, B - R = floor((Y - 6 J - K + 2) / 4) and B - G =
// floor((Y - 2 J - 5 K + 2) / 4); clipping both values of a difference keeps
// it between 0 and the unclipped one. And for any error e of the three
// channels, (e_R - e_G)^2 + (e_B - e_R)^2 + (e_B - e_G)^2 <= 3 |e|^2.
int64_t DifferenceBound(const std::array<int32_t, 3>& target, int32_t j, int32_t k, int32_t low,
                        int32_t high) {
  const int32_t greenRed = k - j;
  const int32_t blueRedLow = (low - 6 * j - k + 2) >> 2;
  const int32_t blueRedHigh = (high - 6 * j - k + 2) >> 2;
  const int32_t blueGreenLow = (low - 2 * j - 5 * k + 2) >> 2;
  const int32_t blueGreenHigh = (high - 2 * j - 5 * k + 2) >> 2;
  return SquaredDistance(target[1] - target[0], 255 * std::min(greenRed, 0), 255 * std::max(greenRed, 0)) +
         SquaredDistance(target[2] - target[0], 255 * std::min(blueRedLow, 0), 255 * std::max(blueRedHigh, 0)) +
         SquaredDistance(target[2] - target[1], 255 * std::min(blueGreenLow, 0),
                         255 * std::max(blueGreenHigh, 0));
}

// The start: the (J, K) nearest the mean of each dot's own chroma, J = r - Y
// and K = g - Y with Y = (4 b + 2 r + g) / 8. Only the speed depends on it.
std::array<int32_t, 2> MeanChroma(const YjkTargets& targets) {
  int64_t j = 0;
  int64_t k = 0;
  for (const auto& t : targets) {
    j += 6 * t[0] - t[1] - 4 * t[2];
    k += 7 * t[1] - 2 * t[0] - 4 * t[2];
  }
  constexpr double kScale = 8.0 * kYjkGroupDots * 255;
  auto nearest = [](int64_t sum) {
    return std::clamp(static_cast<int32_t>(std::lround(static_cast<double>(sum) / kScale)), kChromaMin,
                      kChromaMax);
  };
  return {nearest(j), nearest(k)};
}

}  // namespace

std::array<uint8_t, kYjkGroupDots> PackYjkGroup(const YjkGroup& group) {
  const uint32_t j = static_cast<uint32_t>(group.j) & 63;
  const uint32_t k = static_cast<uint32_t>(group.k) & 63;
  const uint32_t low[kYjkGroupDots] = {k & 7, k >> 3, j & 7, j >> 3};
  std::array<uint8_t, kYjkGroupDots> bytes{};
  for (int32_t d = 0; d < kYjkGroupDots; ++d) {
    bytes[d] = static_cast<uint8_t>(static_cast<uint32_t>(group.y[d]) << 3 | low[d]);
  }
  return bytes;
}

YjkGroup UnpackYjkGroup(const uint8_t* bytes) {
  // Six bits of two's complement, the high three in the second byte.
  auto chroma = [](uint8_t low, uint8_t high) {
    const int32_t v = (low & 7) | (high & 7) << 3;
    return v >= 32 ? v - 64 : v;
  };
  YjkGroup group;
  group.k = chroma(bytes[0], bytes[1]);
  group.j = chroma(bytes[2], bytes[3]);
  for (int32_t d = 0; d < kYjkGroupDots; ++d) group.y[d] = bytes[d] >> 3;
  return group;
}

std::array<int32_t, 3> YjkShown(int32_t y, int32_t j, int32_t k) {
  return {Clip(y + j), Clip(y + k), Clip(UnclippedBlue(y, j, k))};
}

YjkColours DecodeYjkGroup(const uint8_t* bytes) {
  const YjkGroup group = UnpackYjkGroup(bytes);
  YjkColours colours{};
  for (int32_t d = 0; d < kYjkGroupDots; ++d) {
    const auto shown = YjkShown(group.y[d], group.j, group.k);
    for (int32_t c = 0; c < 3; ++c) colours[d][c] = YjkLevel(shown[c]);
  }
  return colours;
}

int32_t YjkDotCost(const std::array<int32_t, 3>& target, int32_t y, int32_t j, int32_t k) {
  return DotCost(target, y, j, k);
}

YjkGroup SearchYjkGroup(const YjkTargets& targets) {
  // The first bound: the start's chroma with each dot's Y as the chroma
  // makes it. Any choice's cost bounds the least; the start itself is only
  // taken when the search below reaches it.
  const auto start = MeanChroma(targets);
  int32_t bestCost = 0;
  for (const auto& t : targets) {
    const int32_t y = std::clamp((4 * t[2] + 2 * t[0] + t[1] + 4 * 255) / (8 * 255), 0, kYjkMaxValue);
    bestCost += DotCost(t, y, start[0], start[1]);
  }
  YjkGroup best{kChromaMax + 1, kChromaMax + 1, {}};  // after every choice
  SearchLimits limits = LimitsFor(targets, bestCost);

  for (int32_t j = limits.j.low; j <= limits.j.high; ++j) {
    // Each dot's Y as red allows it, and the K that green and blue allow
    // with those Y.
    int32_t yLow[kYjkGroupDots] = {};
    int32_t yHigh[kYjkGroupDots] = {};
    int32_t kLow = limits.k.low;
    int32_t kHigh = limits.k.high;
    for (int32_t d = 0; d < kYjkGroupDots && kLow <= kHigh; ++d) {
      const DotLimits& l = limits.dots[d];
      yLow[d] = std::max(l.red.low - j, l.y.low);
      yHigh[d] = std::min(l.red.high - j, l.y.high);
      kLow = std::max({kLow, l.green.low - yHigh[d], 5 * yLow[d] - 2 * j + 2 - l.blue.high});
      kHigh = std::min({kHigh, l.green.high - yLow[d], 5 * yHigh[d] - 2 * j + 2 - l.blue.low});
      if (yLow[d] > yHigh[d]) kHigh = kLow - 1;
    }
    for (int32_t k = kLow; k <= kHigh; ++k) {
      // Each dot's Y as all three intervals allow them, and the bound that
      // the channel differences give with those Y.
      int32_t low[kYjkGroupDots];
      int32_t high[kYjkGroupDots];
      int64_t bound = 0;
      bool within = true;
      const int32_t shift = 2 * j + k - 2;  // 5 Y lies in blue's interval shifted by this
      for (int32_t d = 0; d < kYjkGroupDots && within; ++d) {
        const DotLimits& l = limits.dots[d];
        low[d] = std::max({yLow[d], l.green.low - k, CeilDiv(l.blue.low + shift, 5)});
        high[d] = std::min({yHigh[d], l.green.high - k, FloorDiv(l.blue.high + shift, 5)});
        within = low[d] <= high[d];
        bound += DifferenceBound(targets[d], j, k, low[d], high[d]);
      }
      if (!within || bound > int64_t{3} * bestCost) continue;
      YjkGroup choice{j, k, {}};
      int32_t cost = 0;
      for (int32_t d = 0; d < kYjkGroupDots && within; ++d) {
        cost += LeastDotCost(targets[d], j, k, low[d], high[d], choice.y[d]);
        within = cost <= bestCost;
      }
      if (!within) continue;
      // Of equal costs the smaller (J, K) wins.
      const bool earlier = j < best.j || (j == best.j && k < best.k);
      if (cost < bestCost || earlier) {
        best = choice;
        if (cost < bestCost) {
          bestCost = cost;
          limits = LimitsFor(targets, bestCost);
        }
      }
    }
  }
  return best;
}

void EncodeYjk(const WorkGrid& workGrid, PictureSize size, bool intermediateColours, YjkPlane& plane) {
  EncodeYjkWith(workGrid, size, intermediateColours, SearchYjkGroup, plane);
}

void EncodeYjkWith(const WorkGrid& workGrid, PictureSize size, bool intermediateColours,
                   const std::function<YjkGroup(const YjkTargets&)>& search, YjkPlane& plane) {
  const int32_t width = std::min(size.width, kYjkWidth);
  const int32_t groups = width / kYjkGroupDots;
  constexpr int32_t kLineGroups = kYjkWidth / kYjkGroupDots;
  // The error each group of this line and of the next has received.
  int32_t carried[2][kLineGroups][3] = {};
  for (int32_t row = 0; row < size.height; ++row) {
    auto& here = carried[row & 1];
    auto& below = carried[(row + 1) & 1];
    std::fill(&below[0][0], &below[0][0] + kLineGroups * 3, 0);
    const bool lineBelow = row + 1 < size.height;
    for (int32_t group = 0; group < groups; ++group) {
      const int32_t first = group * kYjkGroupDots;
      YjkTargets targets{};
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t received = here[group][c];
        for (int32_t d = 0; d < kYjkGroupDots; ++d) {
          // Dot d's part of what the group received; the parts add up to it.
          const int32_t part = received * (d + 1) / kYjkGroupDots - received * d / kYjkGroupDots;
          targets[d][c] = std::clamp(workGrid[row][first + d][c] * kYjkMaxValue + part, 0, kYjkTargetLimit);
        }
      }
      const YjkGroup choice = search(targets);
      const auto bytes = PackYjkGroup(choice);
      std::copy(bytes.begin(), bytes.end(), &plane[row][first]);
      if (!intermediateColours) continue;
      int32_t error[3] = {};
      for (int32_t d = 0; d < kYjkGroupDots; ++d) {
        const auto shown = YjkShown(choice.y[d], choice.j, choice.k);
        for (int32_t c = 0; c < 3; ++c) error[c] += targets[d][c] - 255 * shown[c];
      }
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t right = error[c] * 7 / 16;
        const int32_t belowLeft = error[c] * 3 / 16;
        const int32_t straightBelow = error[c] * 5 / 16;
        const int32_t belowRight = error[c] - right - belowLeft - straightBelow;
        if (group + 1 < groups) here[group + 1][c] += right;
        if (!lineBelow) continue;
        if (group > 0) below[group - 1][c] += belowLeft;
        below[group][c] += straightBelow;
        if (group + 1 < groups) below[group + 1][c] += belowRight;
      }
    }
    std::fill(&plane[row][groups * kYjkGroupDots], &plane[row][0] + kYjkWidth, uint8_t{0});
  }
}

}  // namespace pixolo
