#!/usr/bin/env bash
# Configures and builds each architecture through its CMake presets, into build/<arch>, with the
# compile_commands.json the source checks read.
# Usage: scripts/build.sh [arch...]
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(i686)
for arch in "${archs[@]}"; do
    # The presets cannot say how many jobs this machine runs.
    (cd "${root}" && cmake --preset "${arch}" >/dev/null && cmake --build --preset "${arch}" -j"$(nproc)")
done
