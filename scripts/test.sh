#!/usr/bin/env bash
# Installs what is missing, builds Pixolo and runs every test: once in the
# normal build, once more with AddressSanitizer and UndefinedBehaviorSanitizer,
# and, when clang is there, bounded runs of the convert and import fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen

# Runs one build folder's tests and adds their counts to the totals printed
# at the end.
passed=0
failed=0
run_tests() {
  local log="$1/ctest-summary.log"
  ctest --test-dir "$1" --output-on-failure -j2 | tee "$log"
  local line
  line=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  local failures total
  failures=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + total - failures))
  failed=$((failed + failures))
}

echo "== Normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIXOLO_WERROR=ON > /dev/null
cmake --build build
run_tests build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXOLO_SANITIZE=ON \
  -DPIXOLO_BUILD_BENCH=OFF > /dev/null
cmake --build build-asan
# Any finding ends the test with a failure; leaks made inside the system's
# own libraries below Qt are not ours and are listed in the suppression file.
export ASAN_OPTIONS=abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
run_tests build-asan
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

if command -v clang++ > /dev/null 2>&1; then
  echo "== Convert fuzzer, 60 seconds"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPIXOLO_FUZZ=ON -DPIXOLO_BUILD_TESTS=OFF -DPIXOLO_BUILD_UI=OFF -DPIXOLO_BUILD_BENCH=OFF > /dev/null
  cmake --build build-fuzz --target convert_fuzzer
  bash scripts/make-fuzz-corpus.sh build-fuzz/seeds
  mkdir -p build-fuzz/corpus
  # New inputs collect in build-fuzz/corpus and seed the next run; a crash
  # leaves its input as build-fuzz/crash-* and fails the test. Inputs are
  # kept to 16 KiB (the widest and the tallest picture still fit) so that
  # the minute goes to many runs rather than a few full-size pictures.
  if ! build-fuzz/bin/convert_fuzzer -max_total_time=60 -max_len=16384 -timeout=25 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix=build-fuzz/ build-fuzz/corpus build-fuzz/seeds \
      > build-fuzz/fuzz.log 2>&1; then
    tail -n 80 build-fuzz/fuzz.log
    echo "The convert fuzzer found a fault; its input is in build-fuzz/ (crash-*, timeout-*, oom-*)." >&2
    exit 1
  fi
  grep -E 'DONE |^Done |^stat::peak_rss_mb' build-fuzz/fuzz.log || true

  echo "== Import fuzzer, 30 seconds"
  cmake --build build-fuzz --target import_fuzzer make_import_seeds
  rm -rf build-fuzz/import-seeds
  mkdir -p build-fuzz/import-seeds build-fuzz/import-corpus
  # The seed maker is a plain program; what Qt keeps until exit is no leak.
  ASAN_OPTIONS=detect_leaks=0 build-fuzz/bin/make_import_seeds build-fuzz/import-seeds
  if ! build-fuzz/bin/import_fuzzer -max_total_time=30 -max_len=32768 -timeout=25 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix=build-fuzz/import- build-fuzz/import-corpus \
      build-fuzz/import-seeds > build-fuzz/import-fuzz.log 2>&1; then
    tail -n 80 build-fuzz/import-fuzz.log
    echo "The import fuzzer found a fault; its input is in build-fuzz/ (import-crash-*, ...)." >&2
    exit 1
  fi
  grep -E 'DONE |^Done |^stat::peak_rss_mb' build-fuzz/import-fuzz.log || true
else
  echo "== clang++ not found: the fuzzers are not run"
fi

echo "== Both test runs together"
echo "Summary: $passed passed, $failed failed"
