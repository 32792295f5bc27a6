#!/usr/bin/env bash
# Installs what is missing, builds Pixolo and starts the dialog.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release > /dev/null
cmake --build --preset release

if [ ! -x build-release/bin/pixolo ]; then
  echo "The dialog is not part of this build; the terminal converter is:" >&2
  exec build-release/bin/pixolo-convert --help
fi
# Without a display pixolo says so in one line and exits with status 1.
exec build-release/bin/pixolo "$@"
