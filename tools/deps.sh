#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Encore need.
# As root it runs apt-get; otherwise it prints the one command to run and fails.
set -euo pipefail
packages=(
  build-essential cmake pkg-config ninja-build clang libclang-rt-14-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libvorbis-dev libogg-dev libtheora-dev
  libphysfs-dev libcurl4-openssl-dev libssl-dev openssl nlohmann-json3-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # Opened by the game when first used (a download, a video), so named here beside their headers.
  libcurl4 libtheora0
  libx11-dev libxtst-dev
  xvfb xauth python3 zip
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:"
  echo "  sudo apt-get install ${missing[*]}"
  exit 1
fi
