#!/usr/bin/env bash
# Installs the Debian packages the client, its tests and its tools need,
# only those missing. Quiet when everything is there. Needs root for apt-get.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev
  qt6-positioning-dev libqt6positioning6-plugins qt6-webengine-dev
  libsecret-1-dev gnome-keyring dbus-daemon dbus-bin libglib2.0-bin
  espeak-ng
  libsimdjson-dev libcpp-httplib-dev libboost-graph-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-translations-l10n
  fonts-wqy-microhei xvfb xauth imagemagick xdotool libxcb1-dev
  xdg-utils
  libzxing-dev
  clang libclang-rt-14-dev clang-format
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
SUDO=
[[ $(id -u) -eq 0 ]] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
