#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests under Wine on an Xvfb display.
# KELVO_BUILD_ROOT picks another build folder; arguments go to ctest (for example -R frame).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export KELVO_BUILD_ROOT="${KELVO_BUILD_ROOT:-${root}/build}"
if [ -z "${KELVO_IN_XVFB:-}" ]; then
    "${root}/scripts/setup.sh"
    "${root}/scripts/build.sh" i686
    KELVO_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
source "${root}/scripts/wine_env.sh"
status=0
for arch in i686; do
    echo "== tests, ${arch}"
    ctest --test-dir "${KELVO_BUILD_ROOT}/${arch}" --output-on-failure --timeout 600 "$@" || status=1
done
exit $status
