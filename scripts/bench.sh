#!/usr/bin/env bash
# Runs the benchmark under Wine on an Xvfb display and prints its table (Markdown), after the
# set-up and the i686 build. Results and the zoom plot go to $KELVO_BUILD_ROOT/bench/.
# Usage: scripts/bench.sh [--quick] [--docs]
#   --quick  a few repetitions only, to see that it runs (its times mean little)
#   --docs   also copy the zoom plot to docs/performance-zoom.png
# KELVO_BUILD_ROOT picks another build folder, as for scripts/test.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export KELVO_BUILD_ROOT="${KELVO_BUILD_ROOT:-${root}/build}"
quick=0
docs=0
for arg in "$@"; do
    case "${arg}" in
    --quick) quick=1 ;;
    --docs) docs=1 ;;
    *) echo "usage: $0 [--quick] [--docs]" >&2; exit 2 ;;
    esac
done

if [ -z "${KELVO_IN_XVFB:-}" ]; then
    "${root}/scripts/setup.sh"
    if [ "${quick}" -eq 0 ] && ! command -v gnuplot >/dev/null; then
        if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
        echo "Installing: gnuplot-nox"
        "${sudo[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
            gnuplot-nox >/dev/null
    fi
    "${root}/scripts/build.sh" i686
    KELVO_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
source "${root}/scripts/wine_env.sh"

out="${KELVO_BUILD_ROOT}/bench"
mkdir -p "${out}"
cpu="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
memory="$(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)"
source_version="$(git -C "${root}" describe --always --dirty 2>/dev/null || echo unknown)"
echo "Machine: ${cpu:-unknown processor}, $(nproc) cores, ${memory}; $(wine --version);" \
    "source ${source_version}; load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

args=(--data "$(winepath -w "${out}/zoom.tsv")")
[ "${quick}" -eq 1 ] && args+=(--quick)
wine "${KELVO_BUILD_ROOT}/i686/bin/kelvo_bench.exe" "${args[@]}" </dev/null | tr -d '\r' |
    tee "${out}/table.md"
echo
echo "load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "${quick}" -eq 0 ]; then
    gnuplot -e "data='${out}/zoom.tsv'; output='${out}/zoom.png'" "${root}/bench/zoom_plot.gp"
    echo "Zoom plot: ${out}/zoom.png"
    if [ "${docs}" -eq 1 ]; then
        cp "${out}/zoom.png" "${root}/docs/performance-zoom.png"
        echo "Copied to docs/performance-zoom.png"
    fi
fi
