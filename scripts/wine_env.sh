# shellcheck shell=bash
# Sourced by the scripts: project-local Wine prefixes under the build folder, quiet and without
# Mono or Gecko prompts, initialised once, with a persistent wineserver for the run. The main
# prefix runs at 96 dpi; KELVO_DPI picks another resolution for it (a prefix of its own), and
# KELVO_EXTRA_DPIS names further resolutions whose prefixes are made and served as well. The
# caller stops the servers when it ends, with kelvo_stop_prefixes in its own EXIT trap.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

kelvo_prefix_dir() {
    if [ "$1" = 96 ]; then echo "${KELVO_BUILD_ROOT}/wineprefix"; else echo "${KELVO_BUILD_ROOT}/wineprefix-dpi$1"; fi
}

# Makes the prefix for a resolution once and starts its wineserver for the run.
kelvo_serve_prefix() {
    local prefix
    prefix="$(kelvo_prefix_dir "$1")"
    if [ ! -f "${prefix}/system.reg" ]; then
        mkdir -p "${prefix}"
        WINEPREFIX="${prefix}" wineboot --init >/dev/null 2>&1 || true
        WINEPREFIX="${prefix}" wineserver -w
        WINEPREFIX="${prefix}" wine reg ADD 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
        if [ "$1" != 96 ]; then
            WINEPREFIX="${prefix}" wine reg ADD 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 || true
        fi
        WINEPREFIX="${prefix}" wineserver -w
    fi
    WINEPREFIX="${prefix}" wineserver -p
    # Wine's service processes start with the first program and inherit its output; started here
    # on /dev/null, they cannot hold a test's output pipe open after the test has ended.
    WINEPREFIX="${prefix}" wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
    kelvo_served_prefixes+=("${prefix}")
}

kelvo_stop_prefixes() {
    local prefix
    for prefix in "${kelvo_served_prefixes[@]}"; do
        WINEPREFIX="${prefix}" wineserver -k >/dev/null 2>&1 || true
    done
}

kelvo_served_prefixes=()
for kelvo_dpi in ${KELVO_DPI:-96} ${KELVO_EXTRA_DPIS:-}; do
    kelvo_serve_prefix "${kelvo_dpi}"
done
WINEPREFIX="$(kelvo_prefix_dir "${KELVO_DPI:-96}")"
export WINEPREFIX
