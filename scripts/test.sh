#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: the full build, with the short run of each
# benchmark, then the engine tests under AddressSanitizer+UndefinedBehaviorSanitizer and, but for
# the end-to-end runs against the simulated system, under ThreadSanitizer; then a short fixed run of
# each fuzz target from its seed corpus (clang, libFuzzer, AddressSanitizer+UndefinedBehaviorSanitizer);
# last, the Release build of everything, as a package is built, which runs no test.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${TKX_SKIP_INSTALL:-0}" != 1 ]; then
  scripts/install-deps.sh
fi
scripts/check-layers.sh
jobs=$(nproc)
# Most end-to-end tests wait on real peers and time-outs rather than compute: run a few more at once
# than there are cores.
test_jobs=$(( jobs < 4 ? 4 : jobs ))

# Each stage runs its tests in two passes. The tests labelled "realtime" run against a peer in
# real time (sim/, lrzsz, sockets, ptys, the USB test device): a loaded machine can stretch a peer's
# own time-outs, so such a test that fails is run once more before it counts, and one that fails
# twice fails the run. Every other test runs once. AddressSanitizer and ThreadSanitizer write their
# reports into build/<preset>/sanitizer-reports (log_path in the test presets), those of child
# processes such as kqxsim too; UndefinedBehaviorSanitizer's reports stay in the tests' output.
# Either kind fails the run, even when its test passed or passed on its rerun. However the script
# ends, the end of the log lists the tests that failed, those that passed only on their rerun, the
# skipped ones and every sanitizer report.
test_outputs=()
report_dirs=()

# Prints the tests of one kind (see scripts/rerun-report.awk) of every pass run so far.
tests_of_kind() {
  [ "${#test_outputs[@]}" -gt 0 ] || return 0
  awk -v kind="$1" -f scripts/rerun-report.awk "${test_outputs[@]}" | sort
}

sanitizer_reports() {
  local dir file
  tests_of_kind sanitizer
  for dir in "${report_dirs[@]}"; do
    for file in "${dir}"/*; do
      if [ -s "${file}" ]; then
        echo "--- ${file}"
        cat "${file}"
      fi
    done
  done
}

report_tests() {
  local kind title list
  for kind in failed rerun skipped; do
    case "${kind}" in
      failed) title="tests that failed" ;;
      rerun) title="tests that passed only on their rerun" ;;
      skipped) title="tests that were skipped" ;;
    esac
    echo "=== ${title} ==="
    list=$(tests_of_kind "${kind}")
    echo "${list:-(none)}"
  done
  echo "=== sanitizer reports ==="
  list=$(sanitizer_reports)
  echo "${list:-(none)}"
}
trap report_tests EXIT

# Runs one pass of a stage's tests (ctest options after the preset and the pass's name) and keeps
# the full output of its tests.
run_tests() {
  local preset=$1 pass=$2
  shift 2
  local dir="build/${preset}" status=0
  rm -f "${dir}/Testing/Temporary/LastTest.log"
  ctest --preset "${preset}" -j "${test_jobs}" "$@" || status=$?
  if [ -f "${dir}/Testing/Temporary/LastTest.log" ]; then
    cp "${dir}/Testing/Temporary/LastTest.log" "${dir}/ctest-${pass}-output.log"
    test_outputs+=("${dir}/ctest-${pass}-output.log")
  fi
  return "${status}"
}

# Fails on a sanitizer report of the stage's tests, and under CI on a test skipped for want of a
# tool that scripts/install-deps.sh installs ("<tool> is not installed").
check_stage() {
  local preset=$1 line tool
  if [ -n "$(sanitizer_reports)" ]; then
    echo "test.sh: ${preset}: sanitizer reports, listed at the end of the log" >&2
    return 1
  fi
  [ "${CI:-}" = true ] || return 0
  while IFS= read -r line; do
    tool=${line%" is not installed"}
    tool=${tool##*: }
    if grep -qw -- "${tool}" scripts/install-deps.sh; then
      echo "test.sh: ${preset}: a test skipped without ${tool}, which the install script installs" >&2
      return 1
    fi
  done < <(tests_of_kind skipped | grep " is not installed$")
}

for preset in default asan tsan; do
  echo "=== ${preset} ==="
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  rm -rf "build/${preset}/sanitizer-reports"
  report_dirs+=("build/${preset}/sanitizer-reports")
  run_tests "${preset}" realtime -L realtime --repeat until-pass:2
  run_tests "${preset}" other -LE realtime
  check_stage "${preset}"
done
echo "=== fuzz ==="
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${jobs}"
ctest --preset fuzz -j "${jobs}"
echo "=== package ==="
cmake --preset package >/dev/null
cmake --build --preset package -j "${jobs}"
