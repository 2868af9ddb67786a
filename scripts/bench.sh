#!/usr/bin/env bash
# Runs the benchmark under Wine on an Xvfb display and prints its table (Markdown), after the
# set-up and the i686 build. Results and the zoom plot go to build/bench/.
# Usage: scripts/bench.sh [--quick] [--docs]
#   --quick  a few repetitions only, to see that it runs (its times mean little)
#   --docs   also copy the zoom plot to docs/performance-zoom.png
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
quick=0
docs=0
for arg in "$@"; do
    case "${arg}" in
    --quick) quick=1 ;;
    --docs) docs=1 ;;
    *) echo "usage: $0 [--quick] [--docs]" >&2; exit 2 ;;
    esac
done

if kelvo_outside_xvfb; then
    # The zoom plot needs gnuplot, which a quick run does not draw.
    if [ "${quick}" -eq 0 ]; then "${root}/scripts/setup.sh" --bench; else "${root}/scripts/setup.sh"; fi
    "${root}/scripts/build.sh" i686
    kelvo_rerun_in_xvfb 1280x1024x24 "$0" "$@"
fi
# shellcheck source=wine_env.sh
source "${root}/scripts/wine_env.sh"
trap kelvo_stop_prefixes EXIT

out="${KELVO_BUILD_ROOT}/bench"
mkdir -p "${out}"
cpu="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
memory="$(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)"
source_version="$(git -C "${root}" describe --always --dirty 2>/dev/null || echo unknown)"
echo "Machine: ${cpu:-unknown processor}, $(nproc) cores, ${memory}; $(wine --version);" \
    "source ${source_version}; load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

args=(--data "$(kelvo_windows_path "${out}/zoom.tsv")")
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
