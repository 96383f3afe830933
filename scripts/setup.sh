#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, when missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config time
  qt6-base-dev qt6-svg-dev qt6-multimedia-dev qt6-pdf-dev libicu-dev zlib1g-dev libcurl4-openssl-dev
  libqt6opengl6-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  xvfb xauth x11-utils xkb-data x11-xkb-utils libxtst6 libx11-dev libxcb1-dev binutils
  fonts-liberation2 fonts-dejavu-core fonts-noto-cjk
  qt6-translations-l10n
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
