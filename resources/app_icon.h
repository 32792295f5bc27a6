// The application icon: a monitor showing a little dithered landscape in a
// few MSX2 palette colours. Its source is resources/icons/
// io.github.pixolo.Pixolo.svg; the PNG files beside it are that drawing at
// the icon theme's fixed sizes (scripts/make-icons.sh makes them again), and
// the program carries them as Qt resources.
#pragma once

#include <QIcon>

namespace pixolo::resources {

// The sizes, in pixels, of the fixed-size icons.
inline constexpr int kAppIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The icon at every fixed size, for window icons.
QIcon AppIcon();

}  // namespace pixolo::resources
