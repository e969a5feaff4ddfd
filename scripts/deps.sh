#!/usr/bin/env bash
# Installs the Debian packages Lumenrake needs to build, run and test (plus any package named on the
# command line), and only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev libqt6opengl6-dev libgl-dev qt6-translations-l10n
  libsqlite3-dev sqlite3 libical-dev nlohmann-json3-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  tzdata fonts-noto-cjk xvfb xauth openbox xdotool faketime dbus dbus-daemon adwaita-icon-theme at-spi2-core libatspi2.0-dev
  clang-format clang libclang-rt-14-dev lld libunwind-dev
  desktop-file-utils appstream dpkg-dev librsvg2-bin file x11-utils lintian
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing missing packages: ${missing[*]}"
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
