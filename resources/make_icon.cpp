// Build tool: writes the application icon as PNG files for the desktop's
// icon theme, one per size: DIR/pixolo-SIZE.png.
#include <QString>
#include <cstdio>

#include "resources/app_icon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: pixolo-make-icon OUTPUT_DIR SIZE\n", stderr);
    return 2;
  }
  const int size = QString::fromLocal8Bit(argv[2]).toInt();
  const QString path = QString::fromLocal8Bit(argv[1]) + "/pixolo-" + QString::number(size) + ".png";
  if (size < 16 || !pixolo::resources::PaintAppIcon(size).save(path, "PNG")) {
    std::fprintf(stderr, "pixolo-make-icon: cannot write %s\n", path.toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
