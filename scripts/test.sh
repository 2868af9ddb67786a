#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests under Wine on an Xvfb display.
# Both builds, the 32-bit and the 64-bit DLL, each with its own tests; KELVO_ARCHS picks fewer
# (for example KELVO_ARCHS=i686), and the arguments go to ctest after its test preset (for
# example -R frame). --gtest-filter PATTERN runs only the GoogleTest cases it matches
# (for example 'Frame*'), in the test programs only. Without arguments the source checks of
# scripts/check.sh (format, tidy and shellcheck) run too, after the tests.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
export KELVO_ARCHS="${KELVO_ARCHS:-i686 x86_64}"
args=("$@")
ctest_args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --gtest-filter=*) export GTEST_FILTER="${1#*=}" ;;
    --gtest-filter)
        [ $# -ge 2 ] || { echo "test.sh: --gtest-filter needs a pattern" >&2; exit 2; }
        export GTEST_FILTER="$2"
        shift ;;
    *) ctest_args+=("$1") ;;
    esac
    shift
done
# GoogleTest reads its filter from the environment, through Wine; the other entries have none.
# Verbose, so that the output shows which cases ran.
[ -z "${GTEST_FILTER:-}" ] || ctest_args=(-R '^test_' -V "${ctest_args[@]}")
if kelvo_outside_xvfb; then
    "${root}/scripts/setup.sh"
    # shellcheck disable=SC2086
    "${root}/scripts/build.sh" ${KELVO_ARCHS}
    kelvo_rerun_in_xvfb 1280x1024x24 "$0" "${args[@]}"
fi
# The resolution tests run again at 144 and 192 dpi, each in its own prefix (tests/component/CMakeLists.txt).
export KELVO_EXTRA_DPIS="144 192"
# shellcheck source=wine_env.sh
source "${root}/scripts/wine_env.sh"
trap kelvo_stop_prefixes EXIT
status=0
for arch in ${KELVO_ARCHS}; do
    echo "== tests, ${arch}"
    (cd "${root}" && ctest --preset "${arch}" "${ctest_args[@]}") || status=1
done
if [ ${#ctest_args[@]} -eq 0 ]; then
    echo "== source checks"
    "${root}/scripts/check.sh" || status=1
fi
exit $status
