# Sourced by scripts/test.sh: runs the tests of a CMake test preset and keeps
# count of them, so that the end of the test command can say how many passed
# and failed in all its runs, whether or not one of them failed.

passed=0
failed=0
failed_steps=()

# Runs the tests of test preset $1 and adds their counts to the totals. A
# failing run does not end the script; a run whose tests could not be counted
# counts as one failure.
run_tests() {
  local preset=$1 log status=0 line
  log=$(mktemp)
  ctest --preset "$preset" | tee "$log" || status=$?
  line=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  rm -f "$log"
  if [ -z "$line" ]; then
    failed=$((failed + 1))
    failed_steps+=("the tests of preset $preset could not be run (ctest exit status $status)")
    return 0
  fi
  local failures total
  failures=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + total - failures))
  failed=$((failed + failures))
  if [ "$status" -ne 0 ] && [ "$failures" -eq 0 ]; then
    failed=$((failed + 1))
    failed_steps+=("ctest of preset $preset ended with status $status")
  fi
  return 0
}

# Notes a step other than a test run that failed (the fuzzer, say).
step_failed() {
  failed=$((failed + 1))
  failed_steps+=("$1")
}

# Prints the totals; returns non-zero when anything failed.
print_summary() {
  local step
  for step in "${failed_steps[@]}"; do echo "Failed: $step"; done
  echo "Summary: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
