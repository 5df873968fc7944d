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
jobs=$(nproc)
# Most end-to-end tests wait on real peers and time-outs rather than compute: run a few more at once
# than there are cores.
test_jobs=$(( jobs < 4 ? 4 : jobs ))

# A real-time test that fails is run once more before it counts: a loaded machine can stretch a
# peer's own time-outs; a test that fails twice fails the run. Every test that needed its rerun is
# listed at the very end of the log, however the script ends, so that a flaky test is seen.
ctest_logs=()
report_reruns() {
  echo "=== tests that passed only on their rerun ==="
  local log preset list=""
  for log in "${ctest_logs[@]}"; do
    preset=$(basename "$(dirname "${log}")")
    list+=$(awk -v preset="${preset}" -f scripts/rerun-report.awk "${log}" | sort)
    list+=$'\n'
  done
  list=$(printf '%s' "${list}" | sed '/^$/d')
  echo "${list:-(none)}"
}
trap report_reruns EXIT

for preset in default asan tsan; do
  echo "=== ${preset} ==="
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  log="build/${preset}/ctest-output.log"
  ctest_logs+=("${log}")
  ctest --preset "${preset}" -j "${test_jobs}" --repeat until-pass:2 2>&1 | tee "${log}"
done
echo "=== fuzz ==="
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${jobs}"
ctest --preset fuzz -j "${jobs}"
echo "=== package ==="
cmake --preset package >/dev/null
cmake --build --preset package -j "${jobs}"
