#include "bench/picture_quality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>

namespace pixolo::bench {

namespace {

using Vec3 = std::array<double, 3>;

Vec3 operator*(const Vec3& v, double k) { return {v[0] * k, v[1] * k, v[2] * k}; }
Vec3 operator+(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

double LinearOf(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

std::vector<Vec3> LinearPicture(const RgbPicture& p) {
  std::vector<Vec3> out(static_cast<std::size_t>(p.width) * p.height);
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (int c = 0; c < 3; ++c) out[i][c] = LinearOf(p.rgb[3 * i + c] / 255.0);
  }
  return out;
}

// A separable Gaussian, the picture's edge repeated.
template <typename T>
std::vector<T> Blur(const std::vector<T>& in, int32_t width, int32_t height, double sigma) {
  const int radius = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> kernel(2 * radius + 1);
  double total = 0;
  for (int i = -radius; i <= radius; ++i) total += kernel[i + radius] = std::exp(-i * i / (2 * sigma * sigma));
  for (double& k : kernel) k /= total;
  std::vector<T> mid(in.size()), out(in.size());
  auto at = [&](const std::vector<T>& v, int x, int y) -> const T& {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return v[static_cast<std::size_t>(y) * width + x];
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      T sum{};
      for (int i = -radius; i <= radius; ++i) sum = sum + at(in, x + i, y) * kernel[i + radius];
      mid[static_cast<std::size_t>(y) * width + x] = sum;
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      T sum{};
      for (int i = -radius; i <= radius; ++i) sum = sum + at(mid, x, y + i) * kernel[i + radius];
      out[static_cast<std::size_t>(y) * width + x] = sum;
    }
  }
  return out;
}

Vec3 LabOfLinear(const Vec3& rgb) {
  const double x = 0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2];
  const double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
  const double z = 0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2];
  auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
  const double fx = f(x / 0.95047), fy = f(y), fz = f(z / 1.08883);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

Vec3 OklabOfLinear(const Vec3& rgb) {
  const double l = std::cbrt(0.4122214708 * rgb[0] + 0.5363325363 * rgb[1] + 0.0514459929 * rgb[2]);
  const double m = std::cbrt(0.2119034982 * rgb[0] + 0.6806995451 * rgb[1] + 0.1073969566 * rgb[2]);
  const double s = std::cbrt(0.0883024619 * rgb[0] + 0.2817188376 * rgb[1] + 0.6299787005 * rgb[2]);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double Ssim(const std::vector<double>& a, const std::vector<double>& b, int32_t width, int32_t height) {
  const double c1 = (0.01 * 100) * (0.01 * 100);
  const double c2 = (0.03 * 100) * (0.03 * 100);
  std::vector<double> aa(a.size()), bb(a.size()), ab(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    aa[i] = a[i] * a[i];
    bb[i] = b[i] * b[i];
    ab[i] = a[i] * b[i];
  }
  const auto ma = Blur(a, width, height, 1.5), mb = Blur(b, width, height, 1.5);
  const auto saa = Blur(aa, width, height, 1.5), sbb = Blur(bb, width, height, 1.5),
             sab = Blur(ab, width, height, 1.5);
  double total = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double va = saa[i] - ma[i] * ma[i], vb = sbb[i] - mb[i] * mb[i], cov = sab[i] - ma[i] * mb[i];
    total += (2 * ma[i] * mb[i] + c1) * (2 * cov + c2) /
             ((ma[i] * ma[i] + mb[i] * mb[i] + c1) * (va + vb + c2));
  }
  return total / static_cast<double>(a.size());
}

}  // namespace

double DeltaE2000(const double lab1[3], const double lab2[3]) {
  using std::atan2, std::cos, std::exp, std::fabs, std::pow, std::sin, std::sqrt;
  constexpr double kPi = std::numbers::pi;
  auto deg = [](double r) { return r * 180.0 / kPi; };
  auto rad = [](double d) { return d * kPi / 180.0; };
  const double c1 = sqrt(lab1[1] * lab1[1] + lab1[2] * lab1[2]);
  const double c2 = sqrt(lab2[1] * lab2[1] + lab2[2] * lab2[2]);
  const double cBar = (c1 + c2) / 2;
  const double g = 0.5 * (1 - sqrt(pow(cBar, 7) / (pow(cBar, 7) + pow(25.0, 7))));
  const double a1 = (1 + g) * lab1[1], a2 = (1 + g) * lab2[1];
  const double cp1 = sqrt(a1 * a1 + lab1[2] * lab1[2]), cp2 = sqrt(a2 * a2 + lab2[2] * lab2[2]);
  auto hue = [&](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    double h = deg(atan2(b, a));
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(lab1[2], a1), h2 = hue(lab2[2], a2);
  const double dL = lab2[0] - lab1[0];
  const double dC = cp2 - cp1;
  double dh = 0;
  if (cp1 * cp2 != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    else if (dh < -180) dh += 360;
  }
  const double dH = 2 * sqrt(cp1 * cp2) * sin(rad(dh / 2));
  const double lBar = (lab1[0] + lab2[0]) / 2;
  const double cpBar = (cp1 + cp2) / 2;
  double hBar = h1 + h2;
  if (cp1 * cp2 != 0) {
    if (fabs(h1 - h2) <= 180) hBar = (h1 + h2) / 2;
    else if (h1 + h2 < 360) hBar = (h1 + h2 + 360) / 2;
    else hBar = (h1 + h2 - 360) / 2;
  }
  const double t = 1 - 0.17 * cos(rad(hBar - 30)) + 0.24 * cos(rad(2 * hBar)) +
                   0.32 * cos(rad(3 * hBar + 6)) - 0.20 * cos(rad(4 * hBar - 63));
  const double dTheta = 30 * exp(-pow((hBar - 275) / 25, 2));
  const double rc = 2 * sqrt(pow(cpBar, 7) / (pow(cpBar, 7) + pow(25.0, 7)));
  const double sl = 1 + 0.015 * pow(lBar - 50, 2) / sqrt(20 + pow(lBar - 50, 2));
  const double sc = 1 + 0.045 * cpBar;
  const double sh = 1 + 0.015 * cpBar * t;
  const double rt = -sin(rad(2 * dTheta)) * rc;
  return sqrt(pow(dL / sl, 2) + pow(dC / sc, 2) + pow(dH / sh, 2) + rt * (dC / sc) * (dH / sh));
}

PictureQuality MeasureQuality(const RgbPicture& source, const RgbPicture& shown) {
  const int32_t w = source.width, h = source.height;
  const auto a = Blur(LinearPicture(source), w, h, 1.0);
  const auto b = Blur(LinearPicture(shown), w, h, 1.0);
  const std::size_t n = a.size();
  std::vector<double> la(n), lb(n), de(n);
  double okA[2] = {0, 0}, okB[2] = {0, 0};
  double total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 x = LabOfLinear(a[i]), y = LabOfLinear(b[i]);
    de[i] = DeltaE2000(x.data(), y.data());
    total += de[i];
    la[i] = x[0];
    lb[i] = y[0];
    const Vec3 ox = OklabOfLinear(a[i]), oy = OklabOfLinear(b[i]);
    okA[0] += ox[1];
    okA[1] += ox[2];
    okB[0] += oy[1];
    okB[1] += oy[2];
  }
  PictureQuality q;
  q.meanDeltaE = total / static_cast<double>(n);
  q.ssim = Ssim(la, lb, w, h);
  q.colourBias = std::hypot((okB[0] - okA[0]) / static_cast<double>(n), (okB[1] - okA[1]) / static_cast<double>(n)) * 100;
  for (int32_t by = 0; by < h; by += 32) {
    for (int32_t bx = 0; bx < w; bx += 32) {
      double sum = 0;
      int count = 0;
      for (int32_t y = by; y < std::min(by + 32, h); ++y) {
        for (int32_t x = bx; x < std::min(bx + 32, w); ++x, ++count) sum += de[static_cast<std::size_t>(y) * w + x];
      }
      q.worstBlock = std::max(q.worstBlock, sum / count);
    }
  }
  return q;
}

RgbPicture PictureOfBitmapFile(const std::vector<uint8_t>& file) {
  RgbPicture p;
  int32_t offset = 0, height = 0;
  std::memcpy(&offset, file.data() + 10, 4);
  std::memcpy(&p.width, file.data() + 18, 4);
  std::memcpy(&height, file.data() + 22, 4);
  p.height = std::abs(height);
  p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
  const int32_t stride = (3 * p.width + 3) & ~3;
  for (int32_t y = 0; y < p.height; ++y) {
    const int32_t stored = height > 0 ? p.height - 1 - y : y;
    const uint8_t* row = file.data() + offset + static_cast<std::size_t>(stored) * stride;
    for (int32_t x = 0; x < p.width; ++x) {
      for (int c = 0; c < 3; ++c) p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3 + c] = row[3 * x + 2 - c];
    }
  }
  return p;
}

RgbPicture PictureOfPreview(const uint8_t* previewBitmap, int32_t width, int32_t height) {
  RgbPicture p{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = previewBitmap + 54 + static_cast<std::size_t>(423 - y) * 512 * 3;
    for (int32_t x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) p.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] = row[3 * x + 2 - c];
    }
  }
  return p;
}

RgbPicture KMeansBaseline(const RgbPicture& source, int32_t count, bool floydSteinberg) {
  // The picture's colours at 6 bits a channel, with their dot counts.
  std::map<int32_t, std::pair<Vec3, double>> bins;
  const std::size_t n = static_cast<std::size_t>(source.width) * source.height;
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t* d = &source.rgb[3 * i];
    const int32_t key = (d[0] >> 2) << 12 | (d[1] >> 2) << 6 | d[2] >> 2;
    Vec3 lin{LinearOf(d[0] / 255.0), LinearOf(d[1] / 255.0), LinearOf(d[2] / 255.0)};
    auto& bin = bins[key];
    bin.first = bin.first + OklabOfLinear(lin);
    bin.second += 1;
  }
  std::vector<Vec3> colours;
  std::vector<double> weights;
  for (auto& [key, bin] : bins) {
    colours.push_back(bin.first * (1.0 / bin.second));
    weights.push_back(bin.second);
  }
  auto dist = [](const Vec3& x, const Vec3& y) {
    return (x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) + (x[2] - y[2]) * (x[2] - y[2]);
  };
  // k-means++ seeding with a fixed generator.
  uint64_t state = 12345;
  auto random = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  std::vector<Vec3> centres;
  double total = 0;
  for (double w : weights) total += w;
  {
    double pick = random() * total;
    std::size_t i = 0;
    while (i + 1 < weights.size() && (pick -= weights[i]) > 0) ++i;
    centres.push_back(colours[i]);
  }
  std::vector<double> nearest(colours.size(), std::numeric_limits<double>::max());
  while (static_cast<int32_t>(centres.size()) < count) {
    double sum = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      nearest[i] = std::min(nearest[i], dist(colours[i], centres.back()));
      sum += weights[i] * nearest[i];
    }
    double pick = random() * sum;
    std::size_t i = 0;
    while (i + 1 < colours.size() && (pick -= weights[i] * nearest[i]) > 0) ++i;
    centres.push_back(colours[i]);
  }
  for (int pass = 0; pass < 30; ++pass) {
    std::vector<Vec3> sums(centres.size(), Vec3{});
    std::vector<double> ws(centres.size(), 0);
    for (std::size_t i = 0; i < colours.size(); ++i) {
      std::size_t best = 0;
      for (std::size_t k = 1; k < centres.size(); ++k) {
        if (dist(colours[i], centres[k]) < dist(colours[i], centres[best])) best = k;
      }
      sums[best] = sums[best] + colours[i] * weights[i];
      ws[best] += weights[i];
    }
    for (std::size_t k = 0; k < centres.size(); ++k) {
      if (ws[k] > 0) centres[k] = sums[k] * (1.0 / ws[k]);
    }
  }
  // Snapped to the 512 MSX colours (level * 255 / 7).
  std::vector<std::array<int, 3>> palette;
  std::vector<Vec3> paletteLab, paletteLinear;
  for (const Vec3& c : centres) {
    int bestCube = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (int cube = 0; cube < 512; ++cube) {
      const Vec3 lin{LinearOf((cube >> 6) * 255 / 7 / 255.0), LinearOf(((cube >> 3) & 7) * 255 / 7 / 255.0),
                     LinearOf((cube & 7) * 255 / 7 / 255.0)};
      const double d = dist(c, OklabOfLinear(lin));
      if (d < bestDistance) {
        bestDistance = d;
        bestCube = cube;
      }
    }
    palette.push_back({(bestCube >> 6) * 255 / 7, ((bestCube >> 3) & 7) * 255 / 7, (bestCube & 7) * 255 / 7});
    const Vec3 lin{LinearOf(palette.back()[0] / 255.0), LinearOf(palette.back()[1] / 255.0),
                   LinearOf(palette.back()[2] / 255.0)};
    paletteLinear.push_back(lin);
    paletteLab.push_back(OklabOfLinear(lin));
  }
  RgbPicture out{source.width, source.height, std::vector<uint8_t>(source.rgb.size())};
  std::vector<Vec3> work = LinearPicture(source);
  const int32_t w = source.width, h = source.height;
  for (int32_t y = 0; y < h; ++y) {
    const bool forward = (y & 1) == 0;
    for (int32_t i = 0; i < w; ++i) {
      const int32_t x = forward ? i : w - 1 - i;
      Vec3 target = work[static_cast<std::size_t>(y) * w + x];
      for (double& c : target) c = std::clamp(c, 0.0, 1.0);
      const Vec3 lab = OklabOfLinear(target);
      std::size_t best = 0;
      for (std::size_t k = 1; k < paletteLab.size(); ++k) {
        if (dist(lab, paletteLab[k]) < dist(lab, paletteLab[best])) best = k;
      }
      for (int c = 0; c < 3; ++c) out.rgb[(static_cast<std::size_t>(y) * w + x) * 3 + c] = static_cast<uint8_t>(palette[best][c]);
      if (!floydSteinberg) continue;
      const Vec3 error = target + paletteLinear[best] * -1.0;
      const int32_t step = forward ? 1 : -1;
      auto spread = [&](int32_t dx, int32_t dy, double k) {
        const int32_t tx = x + dx * step, ty = y + dy;
        if (tx < 0 || tx >= w || ty >= h) return;
        Vec3& cell = work[static_cast<std::size_t>(ty) * w + tx];
        cell = cell + error * k;
      };
      spread(1, 0, 7.0 / 16);
      spread(-1, 1, 3.0 / 16);
      spread(0, 1, 5.0 / 16);
      spread(1, 1, 1.0 / 16);
    }
  }
  return out;
}

}  // namespace pixolo::bench
