// The dialog's font and the conversion of its dialog units into pixels.
#pragma once

#include <QFont>
#include <QRect>

namespace pixolo {

// The template's font, "MS UI Gothic" at 9 points, when it is installed.
// Otherwise a Japanese font (Noto Sans CJK JP when present) sized so that
// its character height is that of the template's font: 12 pixels at 96 DPI.
QFont DialogFont();

// Dialog units in pixels for a font: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  int X(int units) const;
  int Y(int units) const;
  // A rectangle in dialog units, in pixels; both edges are converted, so
  // neighbouring controls stay neighbours.
  QRect Rect(int x, int y, int width, int height) const;

 private:
  double unitX_;
  double unitY_;
};

}  // namespace pixolo
