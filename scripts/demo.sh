#!/usr/bin/env bash
# The demo: dbxfer against the simulated telephone system. Installs what is needed (set
# TKX_SKIP_INSTALL=1 on a machine that has it), builds dbxfer and kqxsim, starts the simulated TKX-70
# on a loopback address and runs dbxfer on your display with a profile of its own that points at it
# (the system's IP address in the destination history, the model, a download first). When dbxfer
# ends, so does the system. Without a display ($DISPLAY unset), scripts/demo-headless.sh runs the
# demo under Xvfb instead, drives a download and an upload and saves a screenshot of each dialog.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/demo-lib.sh

demo_install
if [ -z "${DISPLAY:-}" ]; then
  demo_say "no display (\$DISPLAY is not set): running the demo under Xvfb"
  exec scripts/demo-headless.sh
fi
if ! xdpyinfo >/dev/null 2>&1; then
  demo_fail "cannot open the display $DISPLAY (unset DISPLAY to run the demo under Xvfb)"
fi

demo_build
trap demo_stop_system EXIT
demo_write_profile
demo_start_system
demo_start_isdn_system
cat <<EOF
demo: dbxfer starts with the demo's profile ($demo_config):
demo:   System Selection: TKX-70 is checked; OK.
demo:   Connection Type: "Download From TKX" and "TCP Connection" are checked; Select.
demo:   User Information: the IP address $demo_address and the file $demo_db_file are filled in; Next.
demo:   Progress & Information: Start. The monitor shows every step; then "Success to up/download DB !".
demo:   Again: Yes for an upload of the same file ("Upload To TKX"), No to end.
demo:   For ISDN choose "ISDN Connection": the number $demo_isdn_number is filled in; Quit during the job asks
demo:   whether to abort it.
EOF
demo_dbxfer || demo_say "dbxfer ended with code $?"
demo_say "the system's record of the jobs:"
grep "^job ended" "$demo_sim_log" | sed 's/^/demo:   /' || demo_say "  (no job reached the system)"
