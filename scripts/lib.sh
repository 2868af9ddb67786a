# shellcheck shell=bash
# Sourced by every script: the checkout and the build root, the re-execution on an Xvfb display,
# running a command as root, through sudo when the script is not root already, and the paths
# handed to Windows programs.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The CMake presets' folder, build/<arch> for each build, the Wine prefixes beside them. A second
# build folder is a second checkout (git worktree add), whose scripts use its own.
if [ -n "${KELVO_BUILD_ROOT:-}" ] && [ "${KELVO_BUILD_ROOT}" != "${root}/build" ]; then
    echo "KELVO_BUILD_ROOT is not read any more: the build folder is build/ of the checkout," \
        "as the CMake presets have it; for another, use another checkout (git worktree add)" >&2
    exit 2
fi
export KELVO_BUILD_ROOT="${root}/build"

# True until the script runs again under Xvfb (kelvo_rerun_in_xvfb).
kelvo_outside_xvfb() {
    [ -z "${KELVO_IN_XVFB:-}" ]
}

# Replaces the script by itself on a fresh Xvfb display: kelvo_rerun_in_xvfb SCREEN "$0" ARGS...,
# SCREEN as WIDTHxHEIGHTxDEPTH.
kelvo_rerun_in_xvfb() {
    local screen="$1"
    shift
    KELVO_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 ${screen}" "$@"
}

kelvo_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# A path as the project's Windows programs take it: Wine's drive Z: is the Unix root in every
# prefix, so the absolute path behind Z:, with backslashes (what winepath -w prints there, without
# starting Wine). cmake/windows_path.cmake has the same rule for CTest.
kelvo_windows_path() {
    local path
    path="$(realpath -m -- "$1")"
    printf 'Z:%s\n' "${path//\//\\}"
}

# True while something accepts connections on 127.0.0.1 port PORT: kelvo_listening PORT.
kelvo_listening() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A saned configuration in DIR that serves only the test device, to local clients:
# kelvo_saned_test_config DIR.
kelvo_saned_test_config() {
    mkdir -p "$1"
    echo test >"$1/dll.conf"
    printf 'localhost\n127.0.0.1\n' >"$1/saned.conf"
}
