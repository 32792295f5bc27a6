#!/usr/bin/env bash
# Installs what is missing, builds Pixolo and starts the dialog.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release > /dev/null
cmake --build --preset release

if [ ! -x build/bin/pixolo ]; then
  echo "The dialog is not part of this build; the terminal converter is:" >&2
  exec build/bin/pixolo-convert --help
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): the Pixolo dialog" >&2
  echo "needs an X or Wayland session. Without one, convert with the terminal converter:" >&2
  echo "  build/bin/pixolo-convert --help" >&2
  exit 1
fi
exec build/bin/pixolo "$@"
