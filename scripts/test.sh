#!/usr/bin/env bash
# Installs what is missing, builds Pixolo and runs every test: once in the
# normal build (warnings are errors), once more with AddressSanitizer and
# UndefinedBehaviorSanitizer, and, when clang is there, a bounded run of the
# convert fuzzer. The builds are the CMake presets test, asan and fuzz. A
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

if command -v clang++ > /dev/null 2>&1; then
  echo "== Convert fuzzer, 60 seconds"
  cmake --preset fuzz > /dev/null
  cmake --build --preset fuzz
  bash scripts/make-fuzz-corpus.sh build-fuzz/seeds
  mkdir -p build-fuzz/corpus
  # New inputs collect in build-fuzz/corpus and seed the next run; a crash
  # leaves its input as build-fuzz/crash-* and fails the test. Inputs are
  # kept to 16 KiB (the widest and the tallest picture still fit) so that
  # the minute goes to many runs rather than a few full-size pictures.
  if build-fuzz/bin/convert_fuzzer -max_total_time=60 -max_len=16384 -timeout=25 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix=build-fuzz/ build-fuzz/corpus build-fuzz/seeds \
      > build-fuzz/fuzz.log 2>&1; then
    grep -E 'DONE |^Done |^stat::peak_rss_mb' build-fuzz/fuzz.log || true
  else
    tail -n 80 build-fuzz/fuzz.log
    echo "The convert fuzzer found a fault; its input is in build-fuzz/ (crash-*, timeout-*, oom-*)." >&2
    step_failed "the convert fuzzer found a fault"
  fi
else
  echo "== clang++ not found: the convert fuzzer is not run"
fi

echo "== All runs together"
print_summary
