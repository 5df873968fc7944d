#!/usr/bin/env bash
# The long fuzz run, by hand: builds the fuzz preset and runs every target for RUNS inputs (ten
# million unless given) on at most JOBS cores (3 unless given; the machine may be shared). Each
# target's runs are cut into JOBS slices, one process each, so that the slow targets spread over
# the cores at the end; the slices of a target share its corpus folder build/fuzz-long/<name>/
# (seeded from fuzz/corpus/<name>/, kept for the next run). Logs: build/fuzz-long/<name>.<slice>.log;
# an input that broke a promise is kept as build/fuzz-long/artifacts/<name>-crash-*.
# Prints the inputs run per target and whether any broke a promise. TKX_FUZZ_MAX_TIME (seconds)
# ends each slice early when set.
#   scripts/fuzz-long.sh [RUNS [JOBS [TARGET...]]]   (targets in the order given, slowest first)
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
slice_runs=$(( (runs + jobs - 1) / jobs ))

run_slice() {
  local name=$1 slice=$2 max_len
  max_len=$(awk -v t="${name}" '$1 == t {print $2}' "${bin}/targets.txt")
  mkdir -p "${out}/${name}"
  # A smaller quarantine than ASan's default keeps the slow targets fast; freed memory still waits
  # there before it is used again, so most uses after a free are still caught.
  ASAN_OPTIONS=quarantine_size_mb=16:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "${bin}/fuzz_${name}" -runs="${slice_runs}" -max_total_time="${TKX_FUZZ_MAX_TIME:-0}" \
    -max_len="${max_len}" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="${out}/artifacts/${name}-" "${out}/${name}" "fuzz/corpus/${name}" \
    >"${out}/${name}.${slice}.log" 2>&1 || true
}
export -f run_slice
export bin out slice_runs
for name in "${targets[@]}"; do
  for (( slice = 1; slice <= jobs; ++slice )); do
    echo "${name} ${slice}"
  done
done | xargs -P "${jobs}" -L 1 bash -c 'run_slice "$0" "$1"'

status=0
for name in "${targets[@]}"; do
  total=0
  finding=no
  for (( slice = 1; slice <= jobs; ++slice )); do
    log="${out}/${name}.${slice}.log"
    units=$(awk '/stat::number_of_executed_units/ {print $2}' "${log}")
    total=$(( total + ${units:-0} ))
    grep -q "^Done " "${log}" || finding=yes
  done
  if [ "${finding}" = no ]; then
    echo "${name}: ${total} inputs, no finding"
  else
    echo "${name}: ${total} inputs, stopped early: see ${out}/${name}.*.log and ${out}/artifacts/"
    status=1
  fi
done
exit "${status}"
