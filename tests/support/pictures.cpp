#include "tests/support/pictures.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tests/support/bitmap_file.h"
#include "tests/support/scratch_files.h"

namespace pixolo::test {

namespace {

// Value noise: a lattice of random values every `cell` dots, interpolated
// smoothly in between.
class ValueNoise {
 public:
  ValueNoise(int32_t width, int32_t height, int32_t cell, Random& random)
      : cell_(cell), columns_(width / cell + 2), rows_(height / cell + 2) {
    values_.resize(static_cast<std::size_t>(columns_ * rows_));
    for (double& v : values_) v = static_cast<double>(random.Below(1 << 16)) / 65535.0 - 0.5;
  }

  double At(int32_t x, int32_t y) const {
    const int32_t cx = x / cell_, cy = y / cell_;
    const double fx = Smooth(static_cast<double>(x % cell_) / cell_);
    const double fy = Smooth(static_cast<double>(y % cell_) / cell_);
    const double top = Lerp(Value(cx, cy), Value(cx + 1, cy), fx);
    const double bottom = Lerp(Value(cx, cy + 1), Value(cx + 1, cy + 1), fx);
    return Lerp(top, bottom, fy);
  }

 private:
  static double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }
  static double Lerp(double a, double b, double t) { return a + (b - a) * t; }
  double Value(int32_t cx, int32_t cy) const {
    return values_[static_cast<std::size_t>(cy * columns_ + cx)];
  }

  int32_t cell_, columns_, rows_;
  std::vector<double> values_;
};

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

}  // namespace

std::vector<uint8_t> MakePicture(PictureKind kind, int32_t width, int32_t height, uint32_t seed) {
  Random random(seed * 0x2545F4914F6CDD1Dull + 1);
  std::vector<ValueNoise> layers;
  std::array<double, 8> tint{};
  struct Box {
    int32_t x0, y0, x1, y1;
    std::array<uint8_t, 3> rgb;
  };
  std::vector<Box> boxes;
  if (kind == PictureKind::kPhoto) {
    // Luminance in five scales, then two chroma fields.
    for (int32_t cell : {128, 64, 32, 8, 2}) layers.emplace_back(width, height, cell, random);
    layers.emplace_back(width, height, 96, random);
    layers.emplace_back(width, height, 48, random);
  } else if (kind == PictureKind::kFlatColours) {
    const int32_t count = 3 + static_cast<int32_t>(random.Below(6));
    for (int32_t n = 0; n < count; ++n) {
      Box box{};
      box.x0 = static_cast<int32_t>(random.Below(static_cast<uint32_t>(width)));
      box.y0 = static_cast<int32_t>(random.Below(static_cast<uint32_t>(height)));
      box.x1 = box.x0 + 1 + static_cast<int32_t>(random.Below(static_cast<uint32_t>(width)));
      box.y1 = box.y0 + 1 + static_cast<int32_t>(random.Below(static_cast<uint32_t>(height)));
      for (uint8_t& c : box.rgb) c = static_cast<uint8_t>(random.Below(256));
      boxes.push_back(box);
    }
  } else if (kind == PictureKind::kGradient) {
    for (double& t : tint) t = static_cast<double>(random.Below(1000)) / 1000.0;
  }

  // The header carries no resolution.
  BmpHeader header;
  header.width = width;
  header.height = height;
  header.pixelsPerMetre = 0;
  // MakeBmp asks for the dots row by row from the top, as the random
  // numbers of the noise are drawn.
  return MakeBmp(header, [&](int x, int y) {
    std::array<uint8_t, 3> rgb{};
    switch (kind) {
      case PictureKind::kPhoto: {
        const double luma = 128.0 + 150.0 * layers[0].At(x, y) + 90.0 * layers[1].At(x, y) +
                            50.0 * layers[2].At(x, y) + 20.0 * layers[3].At(x, y) +
                            8.0 * layers[4].At(x, y);
        const double u = 160.0 * layers[5].At(x, y), v = 160.0 * layers[6].At(x, y);
        rgb = {ToByte(luma + v), ToByte(luma - 0.4 * u - 0.5 * v), ToByte(luma + u)};
        break;
      }
      case PictureKind::kFlatColours: {
        rgb = {40, 40, 40};
        for (const Box& box : boxes) {
          if (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1) rgb = box.rgb;
        }
        break;
      }
      case PictureKind::kGradient: {
        const double fx = static_cast<double>(x) / width, fy = static_cast<double>(y) / height;
        for (int32_t c = 0; c < 3; ++c) {
          rgb[c] = ToByte(255.0 * (tint[c] * fx + tint[c + 3] * fy) / (tint[c] + tint[c + 3] + 0.01));
        }
        break;
      }
      case PictureKind::kNoise: {
        const uint64_t r = random.Next();
        rgb = {static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r >> 16)};
        break;
      }
    }
    return Rgb{rgb[0], rgb[1], rgb[2]};
  });
}

void WritePicture(const std::string& path, PictureKind kind, int32_t width, int32_t height,
                  uint32_t seed) {
  WriteBytes(path, MakePicture(kind, width, height, seed));
}

}  // namespace pixolo::test
