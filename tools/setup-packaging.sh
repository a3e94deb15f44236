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

"$(dirname "${BASH_SOURCE[0]}")/install-packages.sh" "${packages[@]}"
