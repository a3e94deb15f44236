#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kestrin need.
# Quick when everything is present: apt-get runs only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-webengine-dev libgl-dev
  # Qt's own dialogs in Chinese; the scan sounds; the compositor check
  qt6-translations-l10n qt6-multimedia-dev libxcb1-dev
  libsqlcipher-dev sqlcipher
  libpq-dev postgresql libssl-dev
  fonts-wqy-microhei xvfb xauth
  # the desk driven through a real X server: keys, clicks and a window manager
  xdotool openbox x11-xserver-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  # the layering and linked-library checks of the test suite
  python3
  # the command line tests read its CSV output back
  libcsv-dev
  # e-invoice files: PDF pages, QR codes, OFD zips
  libpoppler-qt6-dev libzxing-dev libzip-dev
  # the query page's Excel export; its tests unzip the workbook
  libxlsxwriter-dev unzip
  # fuzz targets (clang, libFuzzer) and sanitizer reports with source lines
  clang libclang-rt-14-dev llvm
)

"$(dirname "${BASH_SOURCE[0]}")/install-packages.sh" "${packages[@]}"
