# Sourced by the scripts: a project-local Wine prefix under the build folder, quiet and without
# Mono or Gecko prompts, initialised once, with a persistent wineserver for the run.
export WINEPREFIX="${KELVO_BUILD_ROOT}/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "${WINEPREFIX}/system.reg" ]; then
    mkdir -p "${WINEPREFIX}"
    wineboot --init >/dev/null 2>&1 || true
    wineserver -w
    wine reg ADD 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
    wineserver -w
fi
wineserver -p
# Wine's service processes start with the first program and inherit its output; started here
# on /dev/null, they cannot hold a test's output pipe open after the test has ended.
wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
