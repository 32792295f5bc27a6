#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Pixolo need.
# Only packages that are missing are installed, so running it again does nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
  qt6-image-formats-plugins libjpeg-dev libpng-dev zlib1g-dev
  libwebp-dev libtiff-dev  # WebP and TIFF decoded by their own libraries (import/library_decoders.cpp)
  fonts-noto-cjk
  clang libclang-rt-dev  # the fuzzer
  python3                # the fuzzer's seeds (make-fuzz-corpus.sh)
  xvfb
  gettext qt6-translations-l10n  # the message catalogues (msgfmt, xgettext) and Qt's own translations
  appstream desktop-file-utils  # the install checks (appstreamcli, desktop-file-validate)
  groff-base             # the man pages' check (groff)
  openmsx cbios          # the emulator test (tests/emulator/)
  imagemagick            # the peer the import benchmark runs beside pixolo-convert
  libvips-tools          # vipsthumbnail, the other peer the import benchmark runs beside it
  python3-skimage gnome-backgrounds  # the photos the picture quality benchmark converts
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
