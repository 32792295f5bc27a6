#include "import/area_resampler.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pixolo {

namespace {

double LinearFromEncoded(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

// Linear light of every 16-bit sRGB value. The curve is computed at every
// 64th value and followed by straight lines between: closer than 1e-6 to the
// curve everywhere, and made in a fraction of the time 65536 powers take.
const std::array<float, 65536>& LinearTable() {
  static const std::array<float, 65536> table = [] {
    constexpr int kStep = 64;
    std::array<double, 65536 / kStep + 1> knots{};
    for (std::size_t k = 0; k < knots.size(); ++k) {
      knots[k] = LinearFromEncoded(std::min<double>(static_cast<double>(k) * kStep, 65535) / 65535);
    }
    std::array<float, 65536> t{};
    for (int v = 0; v < 65536; ++v) {
      const int k = v / kStep, start = k * kStep, end = std::min(start + kStep, 65535);
      const double share = static_cast<double>(v - start) / (end - start);
      t[static_cast<std::size_t>(v)] = static_cast<float>(knots[k] + (knots[k + 1] - knots[k]) * share);
    }
    return t;
  }();
  return table;
}

// The 8-bit sRGB value nearest to each of 65536 steps of linear light,
// found from where the curve crosses the midpoints between 8-bit values.
// The steps are fine enough that an 8-bit value turned to linear light and
// back comes out unchanged.
const std::array<uint8_t, 65536>& EncodedTable() {
  static const std::array<uint8_t, 65536> table = [] {
    std::array<uint8_t, 65536> t{};
    int value = 0;
    // The linear light, in steps, from which `value + 1` is nearer.
    double threshold = 65535 * LinearFromEncoded(0.5 / 255);
    for (int step = 0; step < 65536; ++step) {
      while (value < 255 && step >= threshold) {
        ++value;
        threshold = value < 255 ? 65535 * LinearFromEncoded((value + 0.5) / 255) : 65536.0;
      }
      t[static_cast<std::size_t>(step)] = static_cast<uint8_t>(value);
    }
    return t;
  }();
  return table;
}

}  // namespace

std::vector<AreaResampler::Span> AreaResampler::MakeSpans(int32_t sourceSize, int32_t outputSize,
                                                          std::vector<int32_t>& weights) {
  // Measured in units of 1 / outputSize of a source pixel: source pixel s
  // covers [s * outputSize, (s + 1) * outputSize) and output index o covers
  // [o * sourceSize, (o + 1) * sourceSize).
  std::vector<Span> spans(static_cast<std::size_t>(outputSize));
  const int64_t from = sourceSize, to = outputSize;
  for (int64_t o = 0; o < to; ++o) {
    const int64_t begin = o * from, end = (o + 1) * from;
    const int64_t first = begin / to, last = (end - 1) / to;
    Span& span = spans[static_cast<std::size_t>(o)];
    span.first = static_cast<int32_t>(first);
    span.count = static_cast<int32_t>(last - first + 1);
    span.weights = static_cast<int32_t>(weights.size());
    for (int64_t s = first; s <= last; ++s) {
      const int64_t overlap = std::min(end, (s + 1) * to) - std::max(begin, s * to);
      weights.push_back(static_cast<int32_t>(overlap));
    }
  }
  return spans;
}

AreaResampler::AreaResampler(int32_t sourceWidth, int32_t sourceHeight, int32_t outputWidth,
                             int32_t outputHeight, uint8_t* pixels)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      outputWidth_(outputWidth),
      outputHeight_(outputHeight),
      pixels_(pixels),
      columns_(MakeSpans(sourceWidth, outputWidth, columnWeights_)),
      rowSums_(static_cast<std::size_t>(outputWidth) * 3),
      lineSums_(static_cast<std::size_t>(outputWidth) * 3) {}

void AreaResampler::AddRow(const uint16_t* rgb) {
  if (nextRow_ >= sourceHeight_) return;
  const std::array<float, 65536>& linear = LinearTable();
  for (int32_t o = 0; o < outputWidth_; ++o) {
    const Span& span = columns_[static_cast<std::size_t>(o)];
    const uint16_t* pixel = rgb + 3 * static_cast<std::ptrdiff_t>(span.first);
    const int32_t* weight = columnWeights_.data() + span.weights;
    double red = 0, green = 0, blue = 0;
    for (int32_t k = 0; k < span.count; ++k, pixel += 3) {
      red += weight[k] * static_cast<double>(linear[pixel[0]]);
      green += weight[k] * static_cast<double>(linear[pixel[1]]);
      blue += weight[k] * static_cast<double>(linear[pixel[2]]);
    }
    rowSums_[3 * o] = red;
    rowSums_[3 * o + 1] = green;
    rowSums_[3 * o + 2] = blue;
  }
  // This source row covers [row * outputHeight, (row + 1) * outputHeight)
  // and output row l covers [l * sourceHeight, (l + 1) * sourceHeight).
  // Every output row it reaches but the last ends within it; so does the
  // last when the two end together. Only that last one can stay open.
  const int64_t begin = int64_t{nextRow_} * outputHeight_, end = begin + outputHeight_;
  const int64_t firstLine = begin / sourceHeight_, lastLine = (end - 1) / sourceHeight_;
  for (int64_t line = firstLine; line <= lastLine; ++line) {
    const double weight = static_cast<double>(std::min(end, (line + 1) * sourceHeight_) -
                                              std::max(begin, line * sourceHeight_));
    const bool ends = line < lastLine || end % sourceHeight_ == 0;
    if (line != openLine_) std::fill(lineSums_.begin(), lineSums_.end(), 0.0);
    for (std::size_t i = 0; i < rowSums_.size(); ++i) lineSums_[i] += weight * rowSums_[i];
    if (ends) {
      WriteLine(line, lineSums_.data());
      openLine_ = -1;
    } else {
      openLine_ = line;
    }
  }
  ++nextRow_;
}

void AreaResampler::WriteLine(int64_t line, const double* sums) {
  const std::array<uint8_t, 65536>& encoded = EncodedTable();
  // Each sum holds sourceWidth * sourceHeight units of weight.
  const double scale = 65535.0 / (static_cast<double>(sourceWidth_) * sourceHeight_);
  uint8_t* row = pixels_ + static_cast<std::size_t>(outputHeight_ - 1 - line) * outputWidth_ * 3;
  for (int32_t x = 0; x < outputWidth_; ++x) {
    for (int c = 0; c < 3; ++c) {
      const double step = std::clamp(sums[3 * x + c] * scale + 0.5, 0.0, 65535.0);
      row[3 * x + 2 - c] = encoded[static_cast<std::size_t>(step)];
    }
  }
}

}  // namespace pixolo
