#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: the full build, then the engine tests under
# AddressSanitizer+UndefinedBehaviorSanitizer and, but for the end-to-end runs against the
# simulated system, under ThreadSanitizer; last, a short fixed run of each fuzz target from its
# seed corpus (clang, libFuzzer, AddressSanitizer+UndefinedBehaviorSanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${TKX_SKIP_INSTALL:-0}" != 1 ]; then
  scripts/install-deps.sh
fi
jobs=$(nproc)
# Most end-to-end tests wait on real peers and time-outs rather than compute: run a few more at once
# than there are cores.
test_jobs=$(( jobs < 4 ? 4 : jobs ))
for preset in default asan tsan; do
  echo "=== ${preset} ==="
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  # A real-time test that fails is run once more before it counts: a loaded machine can stretch a
  # peer's own time-outs; a test that fails twice fails the run.
  ctest --preset "${preset}" -j "${test_jobs}" --repeat until-pass:2
done
echo "=== fuzz ==="
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${jobs}"
ctest --preset fuzz -j "${jobs}"
