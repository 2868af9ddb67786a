#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests under Wine on an Xvfb display.
# Both builds, the 32-bit and the 64-bit DLL, each with its own tests; KELVO_ARCHS picks fewer
# (for example KELVO_ARCHS=i686), KELVO_BUILD_ROOT another build folder, and the arguments go to
# ctest (for example -R frame).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export KELVO_BUILD_ROOT="${KELVO_BUILD_ROOT:-${root}/build}"
export KELVO_ARCHS="${KELVO_ARCHS:-i686 x86_64}"
if [ -z "${KELVO_IN_XVFB:-}" ]; then
    "${root}/scripts/setup.sh"
    # shellcheck disable=SC2086
    "${root}/scripts/build.sh" ${KELVO_ARCHS}
    KELVO_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
# The resolution tests run again at 144 and 192 dpi, each in its own prefix (tests/CMakeLists.txt).
export KELVO_EXTRA_DPIS="144 192"
source "${root}/scripts/wine_env.sh"
status=0
for arch in ${KELVO_ARCHS}; do
    echo "== tests, ${arch}"
    ctest --test-dir "${KELVO_BUILD_ROOT}/${arch}" --output-on-failure --timeout 600 "$@" || status=1
done
exit $status
