#include "resources/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace pixolo::resources {

namespace {

constexpr int kArtWidth = 16;
constexpr int kArtHeight = 12;

// The colours of the little picture, each a 3-bit-per-channel colour as the
// V9938 shows it (level * 255 / 7).
constexpr QRgb kNight = qRgb(0, 0, 109);
constexpr QRgb kSky = qRgb(36, 109, 218);
constexpr QRgb kSun = qRgb(255, 218, 72);
constexpr QRgb kHill = qRgb(36, 145, 72);
constexpr QRgb kShade = qRgb(0, 72, 36);

// Ordered-dither thresholds, 0..15.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

bool Dither(int x, int y, int level16) { return kBayer[y & 3][x & 3] < level16; }

// A 16 x 12 dot picture: a sky darkening upwards, a sun and a dithered hill.
QImage PaintArt() {
  QImage art(kArtWidth, kArtHeight, QImage::Format_RGB32);
  for (int y = 0; y < kArtHeight; ++y) {
    for (int x = 0; x < kArtWidth; ++x) {
      QRgb colour = Dither(x, y, y * 2 + 2) ? kSky : kNight;
      const int dx = x - 10;
      const int dy = y - 4;
      if (dx * dx + dy * dy <= 6) colour = kSun;
      const double ridge = 8.0 - 2.0 * std::sin((x + 1) * 0.45);
      if (y >= ridge) colour = Dither(x, y, 11 - static_cast<int>((y - ridge) * 3)) ? kHill : kShade;
      art.setPixel(x, y, colour);
    }
  }
  return art;
}

}  // namespace

QImage PaintAppIcon(int size) {
  QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);

  // The monitor: a rounded dark case with a lighter rim.
  const qreal margin = size / 16.0;
  const QRectF body(margin, margin * 1.5, size - 2 * margin, size - 3 * margin);
  painter.setPen(QPen(QColor(120, 128, 150), std::max(1.0, size / 48.0)));
  painter.setBrush(QColor(32, 36, 52));
  painter.drawRoundedRect(body, size / 9.0, size / 9.0);

  // The screen with the picture, dots kept sharp.
  const qreal inset = size / 9.0;
  const QRectF screen = body.adjusted(inset, inset, -inset, -inset);
  QPainterPath clip;
  clip.addRoundedRect(screen, size / 32.0, size / 32.0);
  painter.setClipPath(clip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(screen, PaintArt());
  painter.setClipping(false);

  // A power light under the screen.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 72, 36));
  const qreal led = std::max(1.0, size / 32.0);
  painter.drawEllipse(QPointF(body.right() - inset, body.bottom() - inset / 2), led, led);
  return icon;
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(PaintAppIcon(size)));
  return icon;
}

}  // namespace pixolo::resources
