#include "ui/dialog_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "resources/dialog_template.h"

namespace pixolo {

namespace {

// The template font's character height at 96 DPI, in pixels.
constexpr double kDesignedHeightAt96Dpi = 12.0;

QString JapaneseFamily() {
  const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
  for (const char* preferred : {"Noto Sans CJK JP", "Noto Sans JP", "IPAGothic", "VL Gothic"}) {
    if (families.contains(preferred)) return preferred;
  }
  return families.isEmpty() ? QString() : families.first();
}

double LogicalDpiY() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchY() : 96.0;
}

}  // namespace

QFont DialogFont() {
  QFont font(resources::kDialogFontFace, resources::kDialogFontPoints);
  if (QFontInfo(font).family() == resources::kDialogFontFace) return font;

  const QString family = JapaneseFamily();
  if (!family.isEmpty()) font = QFont(family, resources::kDialogFontPoints);
  // Fonts made for Japanese have tall line spacing; take the pixel size whose
  // height, which sets the vertical dialog unit, comes nearest the design's.
  const double target = kDesignedHeightAt96Dpi * LogicalDpiY() / 96.0;
  int best = 0;
  double bestMiss = 0;
  for (int pixels = 6; pixels <= 48; ++pixels) {
    font.setPixelSize(pixels);
    const double miss = std::abs(QFontMetricsF(font).height() - target);
    if (best == 0 || miss < bestMiss) {
      best = pixels;
      bestMiss = miss;
    }
  }
  font.setPixelSize(best);
  return font;
}

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetricsF metrics(font);
  unitX_ = metrics.averageCharWidth() / 4.0;
  unitY_ = metrics.height() / 8.0;
}

int DialogUnits::X(int units) const { return static_cast<int>(std::lround(units * unitX_)); }
int DialogUnits::Y(int units) const { return static_cast<int>(std::lround(units * unitY_)); }

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return QRect(QPoint(X(x), Y(y)), QPoint(X(x + width) - 1, Y(y + height) - 1));
}

}  // namespace pixolo
