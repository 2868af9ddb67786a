#!/usr/bin/env bash
# The scripted scan: starts saned (the SANE network daemon) with its virtual test flatbed on a
# free port of the loopback address, with a private configuration under OUTDIR, runs the demo's
# scripted scan against it under Wine, stops the daemon by its process id when the demo asks for
# it in the middle of a scan and at the end, compares the scans the run lists with scanimage's of
# the same settings, and passes on the demo's exit code (1 when a scan differs).
# Usage: scripts/scan_check.sh DEMO_EXE OUTDIR   (Wine's environment already set up)
# Exit code 77 when saned is missing or cannot start: the run is skipped, not passed.
set -uo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[ $# -eq 2 ] || { echo "usage: $0 DEMO_EXE OUTDIR" >&2; exit 2; }
demo="$1"
outdir="$2"
SKIPPED=77

if ! command -v saned >/dev/null; then
    echo "SKIPPED: saned is not installed (Debian package sane-utils)"
    exit ${SKIPPED}
fi
mkdir -p "${outdir}"
outdir="$(cd "${outdir}" && pwd)"
rm -f "${outdir}"/scan-*.png "${outdir}"/scan-*.pnm "${outdir}/stop-server" "${outdir}/scan.log" \
    "${outdir}/scans.txt"
config="${outdir}/saned-config"
kelvo_saned_test_config "${config}"

saned_pid=""
watcher_pid=""
stop_saned() {
    [ -n "${saned_pid}" ] || return 0
    # Its own process group: the daemon and any child serving a connection go together.
    kill -TERM -- "-${saned_pid}" 2>/dev/null
    for _ in $(seq 20); do kill -0 "${saned_pid}" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-${saned_pid}" 2>/dev/null
    saned_pid=""
}
# The EXIT trap calls it, which shellcheck does not follow.
# shellcheck disable=SC2317
cleanup() {
    [ -z "${watcher_pid}" ] || kill "${watcher_pid}" 2>/dev/null
    stop_saned
}
trap cleanup EXIT

port=""
for _ in $(seq 10); do
    candidate=$((20000 + RANDOM % 40000))
    kelvo_listening "${candidate}" && continue
    SANE_CONFIG_DIR="${config}" setsid saned -l -p "${candidate}" >"${outdir}/saned.log" 2>&1 &
    saned_pid=$!
    disown "${saned_pid}"
    for _ in $(seq 50); do
        kelvo_listening "${candidate}" && { port="${candidate}"; break; }
        kill -0 "${saned_pid}" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "${port}" ] && break
    stop_saned
done
if [ -z "${port}" ]; then
    echo "SKIPPED: saned could not start on a local port (see ${outdir}/saned.log)"
    exit ${SKIPPED}
fi
echo "saned (process ${saned_pid}) serves the test device on 127.0.0.1:${port}"

# The demo writes stop-server when the scan that is to lose its server has begun.
(
    for _ in $(seq 1200); do
        if [ -f "${outdir}/stop-server" ]; then
            kill -KILL -- "-${saned_pid}" 2>/dev/null
            exit 0
        fi
        sleep 0.1
    done
) &
watcher_pid=$!

status=0
timeout 300 wine "${demo}" --scanner "127.0.0.1:${port}" --scan-script "$(kelvo_windows_path "${outdir}")" \
    </dev/null | tr -d '\r' || status=${PIPESTATUS[0]}

# Each scan the scripted run listed, again with scanimage straight from the test backend: the
# demo must have taken the same pixels.
if [ -f "${outdir}/scans.txt" ]; then
    compared=0
    while IFS=$'\t' read -r -a fields; do
        name="${fields[0]}"
        reference="${outdir}/${name%.png}.pnm"
        # Bounded: a scanimage that has written its image but does not end is left behind, and
        # the comparison says whether the image came whole.
        SANE_CONFIG_DIR="${config}" timeout -k 5 60 scanimage -d test:0 "${fields[@]:1}" \
            --format=pnm <"/dev/null" >"${reference}" 2>"${outdir}/scanimage.log"
        scanned=$?
        if [ "${scanned}" -eq 124 ]; then
            echo "scanimage did not end within 60 s after scanning as ${name} was scanned"
        elif [ "${scanned}" -ne 0 ]; then
            echo "scanimage could not scan as ${name} was scanned (${outdir}/scanimage.log)"
            status=1
            continue
        fi
        python3 "${root}/scripts/compare_scan.py" "${outdir}/${name}" "${reference}" || status=1
        compared=$((compared + 1))
    done <"${outdir}/scans.txt"
    echo "${compared} scans compared with scanimage's"
fi
echo "Scans and screenshots: ${outdir}/*.png"
echo "Log: ${outdir}/scan.log"
exit "${status}"
