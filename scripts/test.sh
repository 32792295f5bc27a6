#!/usr/bin/env bash
# Installs what is missing, builds Pixolo and runs every test: once in the
# normal build, once more with AddressSanitizer and UndefinedBehaviorSanitizer,
# and, when clang is there, bounded runs of the convert and load fuzzers.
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

# Runs one fuzzer for a bounded time. New inputs collect in
# build-fuzz/NAME-corpus and seed the next run; a crash leaves its input as
# build-fuzz/crash-* and fails the test. Inputs are kept to 16 KiB (the widest
# and the tallest picture still fit) so that the time goes to many runs
# rather than a few full-size pictures.
run_fuzzer() {
  local name=$1 seconds=$2 layout=$3
  echo "== ${name}, ${seconds} seconds"
  bash scripts/make-fuzz-corpus.sh "build-fuzz/${name}-seeds" "$layout"
  mkdir -p "build-fuzz/${name}-corpus"
  if ! "build-fuzz/bin/${name}" -max_total_time="$seconds" -max_len=16384 -timeout=25 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix=build-fuzz/ "build-fuzz/${name}-corpus" \
      "build-fuzz/${name}-seeds" > "build-fuzz/${name}.log" 2>&1; then
    tail -n 80 "build-fuzz/${name}.log"
    echo "The ${name} found a fault; its input is in build-fuzz/ (crash-*, timeout-*, oom-*)." >&2
    exit 1
  fi
  grep -E 'DONE |^Done |^stat::peak_rss_mb' "build-fuzz/${name}.log" || true
}

if command -v clang++ > /dev/null 2>&1; then
  echo "== Fuzzers"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPIXOLO_FUZZ=ON -DPIXOLO_BUILD_TESTS=OFF -DPIXOLO_BUILD_UI=OFF -DPIXOLO_BUILD_BENCH=OFF > /dev/null
  cmake --build build-fuzz --target convert_fuzzer load_fuzzer
  # The whole conversion, then the loader alone at many times the speed.
  run_fuzzer convert_fuzzer 60 convert
  run_fuzzer load_fuzzer 30 load
else
  echo "== clang++ not found: the fuzzers are not run"
fi

echo "== Both test runs together"
echo "Summary: $passed passed, $failed failed"
