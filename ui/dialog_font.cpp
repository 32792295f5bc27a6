#include "ui/dialog_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "resources/dialog_template.h"

namespace pixolo {

namespace {

QString JapaneseFamily() {
  const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
  for (const char* preferred : {"Noto Sans CJK JP", "Noto Sans JP", "IPAexGothic", "IPAGothic",
                                "VL Gothic", "TakaoGothic"}) {
    if (families.contains(preferred)) return preferred;
  }
  return families.isEmpty() ? QString() : families.first();
}

// The button row in the template is 10 units high.
constexpr int kTextRowUnits = 10;

}  // namespace

QFont DialogFont() {
  QFont font(resources::kDialogFontFace, resources::kDialogFontPoints);
  if (QFontInfo(font).family() == resources::kDialogFontFace) return font;
  const QString family = JapaneseFamily();
  if (!family.isEmpty()) font.setFamily(family);
  return font;
}

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetricsF metrics(font);
  const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  unitX_ = metrics.horizontalAdvance(letters) / letters.size() / 4.0;
  unitY_ = metrics.height() / kTextRowUnits;
}

void DialogUnits::Fit(int widthPixels, int widthUnits, int heightPixels, int heightUnits) {
  // One pixel more than asked: rounding both edges of a control may take
  // one pixel from its size.
  if (widthUnits > 0) unitX_ = std::max(unitX_, (widthPixels + 1.0) / widthUnits);
  if (heightUnits > 0) unitY_ = std::max(unitY_, (heightPixels + 1.0) / heightUnits);
}

int DialogUnits::X(int units) const { return static_cast<int>(std::lround(units * unitX_)); }
int DialogUnits::Y(int units) const { return static_cast<int>(std::lround(units * unitY_)); }

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return QRect(QPoint(X(x), Y(y)), QPoint(X(x + width) - 1, Y(y + height) - 1));
}

}  // namespace pixolo
