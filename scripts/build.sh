#!/usr/bin/env bash
# Configures and builds each architecture into build/<arch> (or $KELVO_BUILD_ROOT/<arch>).
# Usage: scripts/build.sh [arch...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(i686)
for arch in "${archs[@]}"; do
    dir="${KELVO_BUILD_ROOT:-${root}/build}/${arch}"
    cmake -S "${root}" -B "${dir}" -DCMAKE_TOOLCHAIN_FILE="${root}/cmake/toolchain-${arch}-mingw.cmake" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "${dir}" -j"$(nproc)"
done
