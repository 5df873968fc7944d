# shellcheck shell=bash
# What the demo scripts share (sourced by scripts/demo.sh and scripts/demo-headless.sh from the
# repository's root): the demo's folder, its own build of dbxfer, swxfer and kqxsim, the simulated
# system on a loopback address, and the profiles of the demo's own that point both tools at it.
#
# Everything lives under build/demo (TKX_DEMO_DIR to put it elsewhere): cmake/ the build, config/
# the profiles (XDG_CONFIG_HOME of the demo's tools, never the user's), work/ the tools' start-up
# folder (their trace files), the database file and the software image, home/ the HOME of the demo's
# dbxfer (its .capi20rc names the simulated system's remote CAPI server), screenshots/ the headless
# run's pictures.

demo_dir=${TKX_DEMO_DIR:-$PWD/build/demo}
demo_build_dir=$demo_dir/cmake
demo_config=$demo_dir/config
demo_work=$demo_dir/work
demo_address=${TKX_DEMO_ADDRESS:-127.0.61.70}
demo_isdn_address=${TKX_DEMO_ISDN_ADDRESS:-127.0.61.71}
demo_isdn_port=7599
demo_isdn_number=4711
demo_home=$demo_dir/home
demo_model=3          # TKX-70
demo_db_file=$demo_work/tkx70.usr
demo_image_file=$demo_work/KQ66.BIN  # a TKX-70 image: characters 2 and 3 of its name are "66"
demo_sim_log=$demo_dir/kqxsim.log
demo_sim_pid=
demo_isdn_log=$demo_dir/kqxsim-isdn.log
demo_isdn_pid=

demo_say() { echo "demo: $*"; }
demo_fail() {
  echo "demo: $*" >&2
  exit 1
}

demo_install() {
  if [ "${TKX_SKIP_INSTALL:-0}" != 1 ]; then
    scripts/install-deps.sh
  fi
}

# The programs the demo runs, built in the demo's own build folder (the tests' build type).
demo_build() {
  demo_say "building dbxfer, swxfer and kqxsim in $demo_build_dir"
  cmake -S . -B "$demo_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTKX_BUILD_GUI=ON >/dev/null
  cmake --build "$demo_build_dir" --target dbxfer swxfer kqxsim -j "$(nproc)" >"$demo_dir/build.log" ||
    demo_fail "the build failed; see $demo_dir/build.log"
}

# A fresh profile: TKX-70 over TCP, a download first, to the simulated system's address, into the
# demo's database file.
demo_write_profile() {
  rm -rf "$demo_config"
  mkdir -p "$demo_config/TKX Applications" "$demo_work"
  cat >"$demo_config/TKX Applications/DataPorterTKX.ini" <<EOF
[Information]
System Type=$demo_model
Connection Type=1
UpDown Select=1
[UserInfoConfiguration]
DBFileName=$demo_db_file
[IP_Section]
IP1=$demo_address
IPORDER=0
[NO_Section]
NO1=$demo_isdn_number
NOORDER=0
EOF
  mkdir -p "$demo_home"
  printf 'REMOTE rcapi %s %s\nTRACELEVEL 0\n' "$demo_isdn_address" "$demo_isdn_port" >"$demo_home/.capi20rc"
}

# swxfer's profile: TKX-70 over TCP, to the simulated system's address, with the demo's image; and
# the image itself (the tag, then 512 KiB of random bytes).
demo_write_upgrade_profile() {
  mkdir -p "$demo_config/Remote SW Upgrade Applications" "$demo_work"
  cat >"$demo_config/Remote SW Upgrade Applications/UpgradeTKX.ini" <<EOF
[Information]
System Type=$demo_model
Connection Type=1
[UserInfoConfiguration]
BINFileName=$demo_image_file
[IP_Section]
IP1=$demo_address
IPORDER=0
EOF
  { printf 'QWRTZMLK'; head -c 524288 /dev/urandom; } >"$demo_image_file"
}

# Starts the simulated system on the demo's loopback address (ports 5002 and 9777) with a database
# for the model, and waits until it listens.
demo_start_system() {
  mkdir -p "$demo_work/sim"
  "$demo_build_dir/sim/kqxsim" --lan "$demo_address" --model "$demo_model" --seed 70 --scratch "$demo_work/sim" \
    >"$demo_sim_log" 2>&1 &
  demo_sim_pid=$!
  local _
  for _ in $(seq 1 100); do
    if grep -q "^lan " "$demo_sim_log"; then
      demo_say "the simulated TKX-70 listens on $demo_address (ports 5002 and 9777); its log: $demo_sim_log"
      return 0
    fi
    if ! kill -0 "$demo_sim_pid" 2>/dev/null; then
      cat "$demo_sim_log" >&2
      demo_fail "the simulated system did not start (is $demo_address:5002 in use? set TKX_DEMO_ADDRESS)"
    fi
    sleep 0.1
  done
  demo_fail "the simulated system did not listen within 10 s; its log: $demo_sim_log"
}

# The same model behind a remote CAPI server for the ISDN link (libcapi20's remote module).
demo_start_isdn_system() {
  "$demo_build_dir/sim/kqxsim" --isdn "$demo_isdn_address" --model "$demo_model" --seed 70 >"$demo_isdn_log" 2>&1 &
  demo_isdn_pid=$!
  local _
  for _ in $(seq 1 100); do
    if grep -q "^isdn " "$demo_isdn_log"; then
      demo_say "the simulated TKX-70 answers ISDN calls to $demo_isdn_number through $demo_isdn_address:$demo_isdn_port"
      return 0
    fi
    if ! kill -0 "$demo_isdn_pid" 2>/dev/null; then
      cat "$demo_isdn_log" >&2
      demo_fail "the ISDN system did not start (is $demo_isdn_address:$demo_isdn_port in use? set TKX_DEMO_ISDN_ADDRESS)"
    fi
    sleep 0.1
  done
  demo_fail "the ISDN system did not listen within 10 s; its log: $demo_isdn_log"
}

demo_stop_system() {
  if [ -n "$demo_isdn_pid" ] && kill -0 "$demo_isdn_pid" 2>/dev/null; then
    kill "$demo_isdn_pid"
    wait "$demo_isdn_pid" 2>/dev/null || true
  fi
  demo_isdn_pid=
  if [ -n "$demo_sim_pid" ] && kill -0 "$demo_sim_pid" 2>/dev/null; then
    kill "$demo_sim_pid"
    wait "$demo_sim_pid" 2>/dev/null || true
  fi
  demo_sim_pid=
}

# Runs dbxfer as the demo's: its own profile and HOME, started in the work folder (where its trace
# goes). libcapi20 creates two shared-memory files in /dev/shm when it loads; they are its own.
demo_dbxfer() {
  (cd "$demo_work" && HOME="$demo_home" XDG_CONFIG_HOME="$demo_config" exec "$demo_build_dir/dbtool/dbxfer")
}

# Runs swxfer the same way.
demo_swxfer() {
  (cd "$demo_work" && XDG_CONFIG_HOME="$demo_config" exec "$demo_build_dir/upgrade/swxfer")
}
