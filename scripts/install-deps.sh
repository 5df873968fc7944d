#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run its demo (Debian 12, as root).
set -euo pipefail
packages=(
  build-essential cmake ninja-build git
  googletest libgtest-dev libgmock-dev
  libwxgtk3.2-dev
  lrzsz socat
  xvfb xauth x11-apps x11-utils imagemagick xdotool
  fonts-nanum  # swxfer's Korean texts (board warning, Wait dialog)
  libcapi20-dev
  clang libclang-rt-14-dev
)
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps.sh: run as root (apt-get)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${packages[@]}"
