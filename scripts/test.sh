#!/usr/bin/env bash
# Installs what is missing, builds Pixolo and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIXOLO_WERROR=ON > /dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j2
