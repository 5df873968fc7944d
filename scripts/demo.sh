#!/usr/bin/env bash
# Installs what is needed, builds and runs the demo: dbxfer against the simulated telephone system.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "demo.sh: the demo is not available yet: dbxfer and the simulated system have not landed." >&2
exit 1
