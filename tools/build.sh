#!/usr/bin/env bash
# Configures and builds Kestrin into build/ (or $KESTRIN_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTRIN_BUILD_DIR:-$root/build}
# Ninja compiles a target's files while the libraries it links are still
# being built; Make waits for each library first. A folder configured
# before keeps the generator it has.
generator=()
[[ -e $build/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
