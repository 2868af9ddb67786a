#!/usr/bin/env bash
# The main job: installs what is missing, builds everything and runs the demo host's scripted
# tour under Wine on an Xvfb display, printing where its screenshots and its log are. With
# --interactive on a machine with a display (DISPLAY set) it opens the demo dialog instead. With
# --scanner it runs the scripted scan against a local saned's test device instead of the tour
# (scripts/scan_check.sh), leaving its PNGs and log in OUTDIR (default build/demo-scan).
# Usage: scripts/demo.sh [--interactive] [--scanner] [--bmp FILE] [--dpi N] [OUTDIR]
#   --dpi N runs at N dots per inch (Wine's LogPixels, 144 for 150 %, 192 for 200 %) in a Wine
#   prefix of its own; OUTDIR defaults to build/demo-tour (demo-tour-dpiN with --dpi).
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

interactive=0
scanner=0
bmp=()
outdir=""
while [ $# -gt 0 ]; do
    case "$1" in
        --interactive) interactive=1 ;;
        --bmp)
            [ $# -ge 2 ] || { echo "demo.sh: --bmp needs a file" >&2; exit 2; }
            bmp=(--bmp "$2")
            shift ;;
        --dpi)
            if [ $# -lt 2 ] || ! [ "$2" -ge 96 ] 2>/dev/null; then
                echo "demo.sh: --dpi needs a number of 96 or more" >&2
                exit 2
            fi
            export KELVO_DPI="$2"
            shift ;;
        --scanner) scanner=1 ;;
        -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "demo.sh: unknown option $1" >&2; exit 2 ;;
        *) outdir="$1" ;;
    esac
    shift
done
dpi="${KELVO_DPI:-96}"
if [ "${scanner}" = 1 ]; then
    outdir="${outdir:-${KELVO_BUILD_ROOT}/demo-scan}"
elif [ "${dpi}" = 96 ]; then
    outdir="${outdir:-${KELVO_BUILD_ROOT}/demo-tour}"
else
    outdir="${outdir:-${KELVO_BUILD_ROOT}/demo-tour-dpi${dpi}}"
fi
mkdir -p "${outdir}"
outdir="$(cd "${outdir}" && pwd)"
demo="${KELVO_BUILD_ROOT}/i686/bin/kelvo_demo.exe"

if kelvo_outside_xvfb; then
    "${root}/scripts/setup.sh"
    "${root}/scripts/build.sh" i686
    if [ "${interactive}" = 1 ]; then
        if [ -n "${DISPLAY:-}" ]; then
            # shellcheck source=wine_env.sh
            source "${root}/scripts/wine_env.sh"
            trap kelvo_stop_prefixes EXIT
            [ ${#bmp[@]} -eq 0 ] || bmp[1]="$(kelvo_windows_path "${bmp[1]}")"
            status=0
            wine "${demo}" "${bmp[@]}" || status=$?
            exit ${status}
        fi
        echo "demo.sh: no display (DISPLAY is not set), running the scripted tour instead"
    fi
    args=()
    [ "${scanner}" = 0 ] || args+=(--scanner)
    [ ${#bmp[@]} -eq 0 ] || args+=("${bmp[@]}")
    # A screen that holds the dialog at its resolution.
    screen="$((1280 * dpi / 96))x$((1024 * dpi / 96))x24"
    kelvo_rerun_in_xvfb "${screen}" "$0" "${args[@]}" "${outdir}"
fi

# shellcheck source=wine_env.sh
source "${root}/scripts/wine_env.sh"
trap kelvo_stop_prefixes EXIT
if [ "${scanner}" = 1 ]; then
    status=0
    "${root}/scripts/scan_check.sh" "${demo}" "${outdir}" || status=$?
    exit ${status}
fi
[ ${#bmp[@]} -eq 0 ] || bmp[1]="$(kelvo_windows_path "${bmp[1]}")"
status=0
wine "${demo}" "${bmp[@]}" --tour "$(kelvo_windows_path "${outdir}")" --check || status=$?
echo
echo "Screenshots: ${outdir}/*.png"
echo "Log of the notifications: ${outdir}/tour.log"
exit ${status}
