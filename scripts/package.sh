#!/usr/bin/env bash
# Makes the release archives, one per architecture, after the set-up and both builds:
# kelvo-preview-<version>-win32.zip and -win64.zip in build/packages,
# each with the stripped DLL and its debug file, the header, the CMake package config, the
# documents and the demo host. Prints where they are.
# Usage: scripts/package.sh
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
out="${KELVO_BUILD_ROOT}/packages"

"${root}/scripts/setup.sh"
"${root}/scripts/build.sh" i686 x86_64
mkdir -p "${out}"
archives=()
for arch in i686 x86_64; do
    work="${KELVO_BUILD_ROOT}/${arch}/cpack"
    rm -rf "${work}"
    cpack --config "${KELVO_BUILD_ROOT}/${arch}/CPackConfig.cmake" -B "${work}" >/dev/null
    for zip in "${work}"/*.zip; do
        mv -f "${zip}" "${out}/"
        archives+=("${out}/$(basename "${zip}")")
    done
    rm -rf "${work}"
done
echo "Archives:"
for archive in "${archives[@]}"; do
    echo "  ${archive}"
done
