#!/usr/bin/env bash
# Installs what building and trying the Debian package needs beyond
# tools/setup.sh: debhelper, lintian, the desktop entry and AppStream
# validators, and xdotool and the X utilities for driving the installed
# program under Xvfb. Quick when everything is present.
set -euo pipefail

packages=(
  debhelper dpkg-dev fakeroot lintian
  appstream desktop-file-utils
  xvfb xdotool x11-utils
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
  [[ "$status" == ii* ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
