#!/usr/bin/env bash
# Draws the application icon's fixed sizes from its SVG source, for the icon
# theme and the window icon. Run it after changing the SVG, and commit the
# PNG files it writes. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" io.github.pixolo.Pixolo.svg \
    --output "io.github.pixolo.Pixolo-$size.png"
done
