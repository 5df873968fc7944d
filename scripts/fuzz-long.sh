#!/usr/bin/env bash
# The long fuzz run, by hand: builds the fuzz preset and runs every target for RUNS inputs (ten
# million unless given), at most JOBS targets at a time (3 unless given; the machine may be shared).
# Each target starts from its seed corpus and keeps what it finds in build/fuzz-long/<name>/, so a
# second run goes on from there; its log is build/fuzz-long/<name>.log and an input that broke a
# promise is kept as build/fuzz-long/artifacts/<name>-crash-*. Prints inputs run and findings.
#   scripts/fuzz-long.sh [RUNS [JOBS [TARGET...]]]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10000000}
jobs=${2:-3}
shift $(( $# < 2 ? $# : 2 ))

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${jobs}"
bin=build/fuzz/fuzz
out=build/fuzz-long
mkdir -p "${out}/artifacts"
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(awk '{print $1}' "${bin}/targets.txt")
fi

run_target() {
  local name=$1 max_len
  max_len=$(awk -v t="${name}" '$1 == t {print $2}' "${bin}/targets.txt")
  mkdir -p "${out}/${name}"
  # A smaller quarantine than ASan's default keeps the slow targets fast; freed memory still waits
  # there before it is used again, so most uses after a free are still caught.
  ASAN_OPTIONS=quarantine_size_mb=16:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "${bin}/fuzz_${name}" -runs="${runs}" -max_len="${max_len}" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="${out}/artifacts/${name}-" "${out}/${name}" "fuzz/corpus/${name}" >"${out}/${name}.log" 2>&1 ||
    true
}
export -f run_target
export bin out runs
printf '%s\n' "${targets[@]}" | xargs -P "${jobs}" -I{} bash -c 'run_target {}'

status=0
for name in "${targets[@]}"; do
  units=$(awk '/stat::number_of_executed_units/ {print $2}' "${out}/${name}.log")
  if grep -q "^Done " "${out}/${name}.log"; then
    echo "${name}: ${units} inputs, no finding"
  else
    echo "${name}: stopped after ${units:-?} inputs: see ${out}/${name}.log and ${out}/artifacts/"
    status=1
  fi
done
exit "${status}"
