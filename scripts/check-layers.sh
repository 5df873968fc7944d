#!/usr/bin/env bash
# Fails when an engine folder includes a header of a folder above it. The engine's layers, bottom up:
# platform/ names only itself; links/ only itself and platform/; transfer/ and isdn/ (their ui/
# subfolders aside) only themselves, links/ and platform/. System headers (<...>) are not looked at.
set -euo pipefail
cd "$(dirname "$0")/.."

failed=0
# check_folder <folder> <allowed folders...>: every "..." include of the folder's own files (not of
# its ui/ subfolder) must name a header under one of the allowed folders.
check_folder() {
  local folder=$1
  shift
  local allowed=("$@") file line number header ok prefix
  while IFS= read -r -d '' file; do
    while IFS=: read -r number line; do
      header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"${line}")
      ok=0
      for prefix in "${allowed[@]}"; do
        if [[ "${header}" == "${prefix}/"* ]]; then
          ok=1
        fi
      done
      if [ "${ok}" = 0 ]; then
        echo "${file}:${number}: includes \"${header}\"; ${folder}/ may include only ${allowed[*]/%//}" >&2
        failed=1
      fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${file}" || true)
  done < <(find "${folder}" -path "${folder}/ui" -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
}

check_folder platform platform
check_folder links links platform
check_folder transfer transfer links platform
check_folder isdn isdn links platform

if [ "${failed}" != 0 ]; then
  echo "layer check failed: an engine folder includes a header of a folder above it" >&2
  exit 1
fi
echo "layer check: the engine folders include only their own layer and those below it"
