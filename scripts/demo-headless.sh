#!/usr/bin/env bash
# The demo without a display: builds dbxfer, swxfer and kqxsim, starts the simulated TKX-70 on a
# loopback address and an X server of its own (Xvfb), runs dbxfer there with the demo's profile and
# drives its wizard with real key presses (xdotool) through a LAN download into
# build/demo/work/tkx70.usr and an upload of that file back to the system, then swxfer through a
# LAN upgrade with build/demo/work/KQ66.BIN, saving a screenshot of each dialog on the way. At the
# end it prints where the screenshots are and what the system recorded.
#
# Without a window manager every window sits where it placed itself, and keys go to the window
# given the input focus (xdotool windowfocus). scripts/demo.sh runs this when there is no display;
# it installs nothing itself.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/demo-lib.sh

readonly window_wait_s=30
readonly transfer_wait_s=30
shots=$demo_dir/screenshots
shot_count=0
xvfb_pid=
app_pid=   # the tool that runs now
app_name=

stop_all() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
  fi
  demo_stop_system
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap stop_all EXIT

# An X server on a free display (Xvfb picks it and writes its number to the file).
start_xvfb() {
  local display_file=$demo_dir/xvfb-display
  rm -f "$display_file"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >"$demo_dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local _
  for _ in $(seq 1 100); do
    if [ -s "$display_file" ]; then
      DISPLAY=":$(head -n 1 "$display_file")"
      export DISPLAY
      if xdpyinfo >/dev/null 2>&1; then
        demo_say "Xvfb runs on display $DISPLAY"
        return 0
      fi
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || demo_fail "Xvfb did not start; see $demo_dir/xvfb.log"
    sleep 0.1
  done
  demo_fail "Xvfb did not come up within 10 s"
}

# The visible top-level window whose title matches the pattern, or nothing.
find_window() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true
}

# Waits (at most $2 s) for the window and prints its id.
wait_window() {
  local pattern=$1 limit=${2:-$window_wait_s} id _
  for _ in $(seq 1 $((limit * 20))); do
    id=$(find_window "$pattern")
    if [ -n "$id" ]; then
      sleep 0.3  # let it draw itself
      echo "$id"
      return 0
    fi
    if ! kill -0 "$app_pid" 2>/dev/null; then
      demo_fail "$app_name ended while the demo waited for \"$pattern\"; see $demo_dir/$app_name.log"
    fi
    sleep 0.05
  done
  screenshot failure
  demo_fail "no window \"$pattern\" within ${limit} s (the screen: $shots/failure.png)"
}

# The screen as it looks: the root window with every visible top-level window drawn over it at its
# place, bottom to top (xwininfo lists the top one first). Each window's picture is taken from the
# window itself: in the root's picture a message box can be missing.
screenshot() {
  local name=$1 file tmp
  mkdir -p "$shots"
  if [ "$name" = failure ]; then
    file=$shots/failure.png
  else
    shot_count=$((shot_count + 1))
    file=$(printf '%s/%02d-%s.png' "$shots" "$shot_count" "$name")
  fi
  tmp=$(mktemp -d)
  xwd -root -silent | convert xwd:- "$tmp/root.png"
  local layers=() id geometry n=0
  while read -r id geometry; do
    if xwininfo -id "$id" | grep -q "Map State: IsViewable"; then
      n=$((n + 1))
      if xwd -id "$id" -silent 2>/dev/null | convert xwd:- -alpha off "$tmp/$n.png" 2>/dev/null; then
        layers+=("$tmp/$n.png" -geometry "${geometry//+-/-}" -composite)
      fi
    fi
  done < <(xwininfo -root -children | tac |
    sed -n 's/^ *\(0x[0-9a-f]*\) "[^"]*".* \([0-9]*x[0-9]*\)\(+-\{0,1\}[0-9]*+-\{0,1\}[0-9]*\) .*/\1 \3/p')
  convert "$tmp/root.png" "${layers[@]}" "$file"
  rm -rf "$tmp"
}

# Gives the window the input focus and presses the keys, as a user at the keyboard would.
press() {
  local id=$1
  shift
  xdotool windowfocus --sync "$id"
  xdotool key --delay 80 "$@"
}

# One job through the wizard, from system selection to the Again dialog. $1: download or upload.
run_job() {
  local direction=$1 id
  id=$(wait_window "^System Selection - ")
  screenshot "system-selection-$direction"
  press "$id" Return  # OK: TKX-70 is checked

  id=$(wait_window "^ Connection Type - ")
  if [ "$direction" = upload ]; then
    # Select, Terminate, then the checked direction: up to "Upload To TKX", on to Select.
    press "$id" Tab Tab Up Tab Tab
  fi
  screenshot "connection-type-$direction"
  press "$id" Return  # Select

  id=$(wait_window "^ User Information - ")
  screenshot "user-information-$direction"
  press "$id" Return  # Next: the IP address and the file are filled in

  id=$(wait_window "^ Progress & Information - ")
  wait_window "^Monitor Trace - " >/dev/null
  screenshot "progress-and-monitor-$direction"
  press "$id" alt+s  # Start

  # The transfer window lives as long as the block is on its way.
  local _
  for _ in $(seq 1 $((transfer_wait_s * 50))); do
    if [ -n "$(find_window "^ File Transferring - ")" ] || [ -n "$(find_window "^DataPorterTKX$")" ]; then
      break
    fi
    sleep 0.02
  done
  if [ -n "$(find_window "^ File Transferring - ")" ]; then
    screenshot "file-transferring-$direction"
  else
    demo_say "  (the block went through before its \"File Transferring\" window could be photographed)"
  fi

  id=$(wait_window "^DataPorterTKX$" "$transfer_wait_s")  # "Success to up/download DB !"
  screenshot "end-of-job-$direction"
  press "$id" Return

  id=$(wait_window "^Again - ")
  screenshot "again-after-$direction"
  if [ "$direction" = download ]; then
    press "$id" alt+y
  else
    press "$id" alt+n
  fi
}

# One upgrade through swxfer's wizard, from system selection to the Again dialog.
run_upgrade() {
  local id
  id=$(wait_window "^System Selection - Upgrade")
  screenshot "system-selection-upgrade"
  press "$id" Return  # OK: TKX-70 is checked (the board warning is TKX-900's only)

  id=$(wait_window "^ Connection Type - Upgrade")
  screenshot "connection-type-upgrade"
  press "$id" Return  # Select: "TCP Connection" is checked, its hint below

  id=$(wait_window "^ User Information - Upgrade")
  screenshot "user-information-upgrade"
  press "$id" Return  # Next: the IP address and the image are filled in

  id=$(wait_window "^ Progress & Information - Upgrade")
  wait_window "^Monitor Trace - " >/dev/null
  screenshot "progress-and-monitor-upgrade"
  press "$id" alt+s  # Start

  local _
  for _ in $(seq 1 $((transfer_wait_s * 50))); do
    if [ -n "$(find_window "^ File Transferring - ")" ] || [ -n "$(find_window "^ Wait - Upgrade")" ]; then
      break
    fi
    sleep 0.02
  done
  if [ -n "$(find_window "^ File Transferring - ")" ]; then
    screenshot "file-transferring-upgrade"
  fi

  # The system checks the image's sum and flashes it: the Wait dialog.
  id=$(wait_window "^ Wait - Upgrade" "$transfer_wait_s")
  screenshot "wait-after-upgrade"
  press "$id" Return

  id=$(wait_window "^Again - Upgrade")
  screenshot "again-after-upgrade"
  press "$id" alt+n
}

# Waits for the running tool to end after its Again dialog's No.
wait_app_end() {
  local _
  for _ in $(seq 1 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    demo_fail "$app_name did not end after the Again dialog's No"
  fi
  wait "$app_pid" || demo_fail "$app_name ended with code $?"
  app_pid=
}

demo_build
mkdir -p "$demo_dir"
rm -rf "$shots"
demo_write_profile
demo_write_upgrade_profile
rm -f "$demo_db_file" "$demo_work"/*_trace_*.txt
start_xvfb
demo_start_system
demo_say "starting dbxfer (its profile: $demo_config)"
demo_dbxfer >"$demo_dir/dbxfer.log" 2>&1 &
app_pid=$!
app_name=dbxfer

demo_say "download of the TKX-70's database over LAN into $demo_db_file"
run_job download
demo_say "upload of $demo_db_file back to the system"
run_job upload
wait_app_end

demo_say "starting swxfer (its profile: $demo_config)"
demo_swxfer >"$demo_dir/swxfer.log" 2>&1 &
app_pid=$!
app_name=swxfer
demo_say "upgrade of the TKX-70 over LAN with $demo_image_file"
run_upgrade
wait_app_end

demo_say "the system's record of the jobs:"
grep "^job ended" "$demo_sim_log" | sed 's/^/demo:   /'
jobs_done=$(grep -c "^job ended (service end).*service 0x1[23], block .*" "$demo_sim_log" || true)
[ "$jobs_done" -eq 2 ] || demo_fail "the system did not see both jobs end; its log: $demo_sim_log"
[ "$(cat "$demo_work"/DEdIzod_trace_*.txt | grep -c "Sending data...Success")" -eq 2 ] ||
  demo_fail "dbxfer's trace does not show both blocks through: $demo_work"
grep -q "^job ended.*service 0x11" "$demo_sim_log" || demo_fail "the system did not see the upgrade; its log: $demo_sim_log"
grep -q "Requesting flash...Success" "$demo_work"/ZIvezevo_trace_*.txt ||
  demo_fail "swxfer's trace does not show the flash-up: $demo_work"
demo_say "the database file: $demo_db_file ($(stat -c %s "$demo_db_file") bytes)"
demo_say "dbxfer's trace file: $(ls "$demo_work"/DEdIzod_trace_*.txt)"
demo_say "swxfer's trace file: $(ls "$demo_work"/ZIvezevo_trace_*.txt)"
demo_say "the screenshots ($shot_count) are in $shots:"
for file in "$shots"/*.png; do
  echo "demo:   $file"
done
