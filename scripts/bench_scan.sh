#!/usr/bin/env bash
# The scanner client's speed beside scanimage's: starts saned with its virtual test flatbed on
# 127.0.0.1 port 6566 (the net backend scanimage goes through knows no other port), then times
# each case's whole session with both clients in turn, several times, and prints the medians as
# a Markdown table (also left in build/bench_scan/table.md). The demo's client runs
# as kelvo_scan_bench.exe under Wine and clocks itself from its connection to its goodbye;
# scanimage is clocked around its process.
# Usage: scripts/bench_scan.sh [--quick]   (--quick: one run of each, the smaller cases only)
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
quick=0
for arg in "$@"; do
    case "${arg}" in
    --quick) quick=1 ;;
    *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
    esac
done
port=6566

if kelvo_outside_xvfb; then
    "${root}/scripts/setup.sh"
    "${root}/scripts/build.sh" i686
    kelvo_rerun_in_xvfb 1280x1024x24 "$0" "$@"
fi
# shellcheck source=wine_env.sh
source "${root}/scripts/wine_env.sh"
trap kelvo_stop_prefixes EXIT

out="${KELVO_BUILD_ROOT}/bench_scan"
kelvo_saned_test_config "${out}/saned"
mkdir -p "${out}/client"
echo net >"${out}/client/dll.conf"
echo 127.0.0.1 >"${out}/client/net.conf"

if kelvo_listening "${port}"; then
    echo "bench_scan: something already listens on port ${port}; stop it first" >&2
    exit 1
fi
SANE_CONFIG_DIR="${out}/saned" setsid saned -l -p "${port}" >"${out}/saned.log" 2>&1 &
saned_pid=$!
stop_saned() {
    kill -TERM -- "-${saned_pid}" 2>/dev/null || true
    kelvo_stop_prefixes
}
trap stop_saned EXIT
for _ in $(seq 50); do kelvo_listening "${port}" && break; sleep 0.1; done
kelvo_listening "${port}" || { echo "bench_scan: saned did not start (${out}/saned.log)" >&2; exit 1; }

bench="${KELVO_BUILD_ROOT}/i686/bin/kelvo_scan_bench.exe"
now() { date +%s.%N; }

# One session each; prints scanimage's seconds and the client's.
scanimage_once() { # mode dpi width height [record bytes]
    local limit=(--read-limit=no)
    [ $# -lt 5 ] || limit=(--read-limit=yes --read-limit-size="$5")
    local start end
    start="$(now)"
    SANE_CONFIG_DIR="${out}/client" scanimage -d net:127.0.0.1:test:0 --mode "$1" \
        --resolution "$2" -l 0 -t 0 -x "$3" -y "$4" "${limit[@]}" --format=pnm >/dev/null
    end="$(now)"
    echo "${end} - ${start}" | bc -l
}
client_once() {
    wine "${bench}" 127.0.0.1 "${port}" "$@" </dev/null | tr -d '\r' | cut -d' ' -f1
}
median() { sort -g | awk '{v[NR] = $1} END {printf "%.3f", v[int((NR + 1) / 2)]}'; }

cases=("300 dpi, colour, full bed (200 x 200 mm)|Color 300 200 200"
    "tiny records: 1 byte, grey, 50 dpi, 100 x 100 mm|Gray 50 100 100 1")
[ "${quick}" -eq 1 ] || cases+=("1200 dpi, colour, full bed (255 MiB)|Color 1200 200 200")
runs=5
[ "${quick}" -eq 0 ] || runs=1

{
    echo "| case | scanimage (s) | demo client (s) | ratio |"
    echo "| --- | ---: | ---: | ---: |"
    for entry in "${cases[@]}"; do
        name="${entry%%|*}"
        read -r -a settings <<<"${entry#*|}"
        : >"${out}/a" && : >"${out}/b"
        for _ in $(seq "${runs}"); do
            scanimage_once "${settings[@]}" >>"${out}/a"
            client_once "${settings[@]}" >>"${out}/b"
        done
        a="$(median <"${out}/a")"
        b="$(median <"${out}/b")"
        echo "| ${name} | ${a} | ${b} | $(echo "${b} / ${a}" | bc -l | xargs printf '%.2f') |"
    done
} | tee "${out}/table.md"
echo
echo "Medians of ${runs} runs each, in turn; $(wine --version); load average after the run:" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
