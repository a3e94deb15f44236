#!/usr/bin/env bash
# Sets everything up, builds Kestrin and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
bash "$root/tools/setup.sh"
started=$SECONDS
bash "$root/tools/build.sh"
echo "== built in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
[[ $(id -u) -ne 0 ]] || export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=offscreen
cd "${KESTRIN_BUILD_DIR:-$root/build}"
started=$SECONDS
ctest --output-on-failure -j"$(nproc)" --timeout 300 -LE x11
echo "== tests ran in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
# The desk stage: the program under Xvfb, typed into and clicked through the
# X server. One test at a time, once the rest is done, so that no other test
# takes the cores a scanner's 2 ms keys need.
started=$SECONDS
ctest --output-on-failure --timeout 300 -L x11
echo "== the desk stage ran in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
