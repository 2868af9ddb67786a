#!/usr/bin/env bash
# Configures and builds each architecture into build/<arch> (or $KELVO_BUILD_ROOT/<arch>) from
# the CMake presets, which also leave compile_commands.json in each build folder.
# Usage: scripts/build.sh [arch...]
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(i686)
for arch in "${archs[@]}"; do
    dir="${KELVO_BUILD_ROOT}/${arch}"
    # -B takes over from the preset's folder when configuring; a build preset would always use
    # the preset's own folder, so the folder is built directly.
    (cd "${root}" && cmake --preset "${arch}" -B "${dir}" >/dev/null)
    cmake --build "${dir}" -j"$(nproc)"
done
