// Icon 128, the application icon: a little dithered landscape in a few
// palette colours on a dark screen, drawn with QPainter at any size.
#pragma once

#include <QIcon>
#include <QImage>

namespace pixolo::resources {

// The icon at size x size pixels, with a transparent surround.
QImage PaintAppIcon(int size);

// The icon at the usual sizes, for window icons.
QIcon AppIcon();

}  // namespace pixolo::resources
