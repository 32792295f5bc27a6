// The dialog's font and the conversion of its dialog units into pixels.
#pragma once

#include <QFont>
#include <QRect>

namespace pixolo {

// The template's font size, 9 points, in the template's face "MS UI Gothic"
// when it is installed, otherwise in a Japanese font that Debian ships
// (Noto Sans CJK JP, from fonts-noto-cjk, when present).
QFont DialogFont();

// Dialog units in pixels. The template was laid out for a font whose text
// line fills a 10-unit row of buttons and whose average Latin letter is 4
// units wide; the units start there for the given font and grow, through
// Fit, until every text has room in its control. Japanese fonts, with their
// wide characters, need the growth.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  // Grows the units so that `widthPixels` fit into `widthUnits` and
  // `heightPixels` into `heightUnits`; 0 units ask for nothing.
  void Fit(int widthPixels, int widthUnits, int heightPixels, int heightUnits);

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
