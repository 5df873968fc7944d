#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: the full build, then the engine tests under
# AddressSanitizer+UndefinedBehaviorSanitizer and under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${TKX_SKIP_INSTALL:-0}" != 1 ]; then
  scripts/install-deps.sh
fi
jobs=$(nproc)
for preset in default asan tsan; do
  echo "=== ${preset} ==="
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  ctest --preset "${preset}" -j "${jobs}"
done
