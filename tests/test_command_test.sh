#!/usr/bin/env bash
# The bookkeeping of the test command (scripts/test-summary.sh, sourced by
# scripts/test.sh), tried on a small project of its own: a run with a failing
# test still reaches the summary, which counts every run and ends with a
# non-zero status; without failures the status is zero.
set -euo pipefail
source_root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat > CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(summary_check NONE)
enable_testing()
add_test(NAME passes COMMAND true)
add_test(NAME also_passes COMMAND true)
add_test(NAME fails COMMAND false)
CMAKE
cat > CMakePresets.json <<'JSON'
{
  "version": 6,
  "configurePresets": [{ "name": "all", "binaryDir": "${sourceDir}/build" }],
  "testPresets": [
    { "name": "all", "configurePreset": "all" },
    { "name": "good", "configurePreset": "all", "filter": { "exclude": { "name": "fails" } } }
  ]
}
JSON
cmake --preset all > /dev/null

# Each as the test command runs it: under set -euo pipefail.
summary() {
  bash -c 'set -euo pipefail
           source "$0/scripts/test-summary.sh"
           for preset in "$@"; do run_tests "$preset" > /dev/null 2>&1; done
           print_summary' "$source_root" "$@"
}

status=0
output=$(summary all good) || status=$?
expected="Summary: 4 passed, 1 failed"
if [ "$(tail -n 1 <<<"$output")" != "$expected" ] || [ "$status" -eq 0 ]; then
  echo "A run with a failure: expected \"$expected\" and a non-zero status, got status $status:"
  echo "$output"
  exit 1
fi

status=0
output=$(summary good good) || status=$?
expected="Summary: 4 passed, 0 failed"
if [ "$output" != "$expected" ] || [ "$status" -ne 0 ]; then
  echo "Runs without failures: expected \"$expected\" and status 0, got status $status:"
  echo "$output"
  exit 1
fi
echo "The summary counts every run and fails when a test failed."
