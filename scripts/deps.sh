#!/usr/bin/env bash
# Installs every Debian package Vesperine needs. Safe to run again: apt-get update
# runs only when something is missing.
#   scripts/deps.sh          build and run-time packages
#   scripts/deps.sh --test   also the packages the tests need
set -euo pipefail

build_pkgs=(cmake ninja-build pkg-config g++ libimgui-dev libglfw3-dev libgl-dev libstb-dev
  libfreetype-dev libwebp-dev libtiff-dev nlohmann-json3-dev zlib1g-dev libicu-dev libfmt-dev
  portaudio19-dev libpulse-dev libx11-dev libxrandr-dev libgtest-dev libgmock-dev libbenchmark-dev)
run_pkgs=(ffmpeg zenity libasound2-plugins fonts-dejavu-core ca-certificates)
test_pkgs=(xvfb xauth libgl1-mesa-dri xdotool nginx libnginx-mod-rtmp pulseaudio pulseaudio-utils
  x11-xserver-utils openssl)

wanted=("${build_pkgs[@]}" "${run_pkgs[@]}")
if [[ "${1:-}" == "--test" ]]; then
  wanted+=("${test_pkgs[@]}")
fi

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
