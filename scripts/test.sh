#!/usr/bin/env bash
# Installs what is missing, builds Pixolo and runs every test: once in the
# normal build (warnings are errors), once more with AddressSanitizer and
# UndefinedBehaviorSanitizer, and, when clang is there, bounded runs of the
# convert, load and import fuzzers. The builds are the CMake presets test, asan and fuzz. A
# failing test does not stop the command: the last line sums up every run,
# and the exit status is non-zero when anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
source scripts/test-summary.sh

echo "== Normal build"
cmake --preset test > /dev/null
cmake --build --preset test
run_tests test

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake --preset asan > /dev/null
cmake --build --preset asan
# Any finding ends the test with a failure; leaks made inside the system's
# own libraries below Qt are not ours and are listed in the suppression file
# that the preset names.
run_tests asan

# Runs one fuzzer for a bounded time. New inputs collect in
# build-fuzz/NAME-corpus and seed the next run; a crash leaves its input as
# build-fuzz/crash-* and fails the test. Inputs are kept to MAX_LEN bytes
# (16 KiB: the widest and the tallest bitmap still fit) so that the time goes
# to many runs rather than a few full-size pictures. The seeds are the
# bitmaps of make-fuzz-corpus.sh in the fuzzer's LAYOUT, or for "import" a
# small picture of every format from make_import_seeds.
run_fuzzer() {
  local name=$1 seconds=$2 layout=$3 max_len=${4:-16384}
  echo "== ${name}, ${seconds} seconds"
  if [ "$layout" = import ]; then
    rm -rf "build-fuzz/${name}-seeds"
    mkdir -p "build-fuzz/${name}-seeds"
    # The seed maker is a plain program; what Qt keeps until exit is no leak.
    ASAN_OPTIONS=detect_leaks=0 build-fuzz/bin/make_import_seeds "build-fuzz/${name}-seeds"
  else
    bash scripts/make-fuzz-corpus.sh "build-fuzz/${name}-seeds" "$layout"
  fi
  mkdir -p "build-fuzz/${name}-corpus"
  if "build-fuzz/bin/${name}" -max_total_time="$seconds" -max_len="$max_len" -timeout=25 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix=build-fuzz/ "build-fuzz/${name}-corpus" \
      "build-fuzz/${name}-seeds" > "build-fuzz/${name}.log" 2>&1; then
    grep -E 'DONE |^Done |^stat::peak_rss_mb' "build-fuzz/${name}.log" || true
  else
    tail -n 80 "build-fuzz/${name}.log"
    echo "The ${name} found a fault; its input is in build-fuzz/ (crash-*, timeout-*, oom-*)." >&2
    step_failed "the ${name} found a fault"
  fi
}

if command -v clang++ > /dev/null 2>&1; then
  cmake --preset fuzz > /dev/null
  cmake --build --preset fuzz
  # The whole conversion, then the loader alone at many times the speed,
  # then the picture import, with room for a picture of every format.
  run_fuzzer convert_fuzzer 60 convert
  run_fuzzer load_fuzzer 30 load
  run_fuzzer import_fuzzer 30 import 32768
else
  echo "== clang++ not found: the fuzzers are not run"
fi

echo "== All runs together"
print_summary
