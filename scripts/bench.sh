#!/bin/bash
# bench.sh [--record] [build folder] [benchmark...]: builds and runs the benchmarks (all, or those named, such
# as bench_screens) and prints one table of today's figures beside those recorded in bench/baseline.txt, with
# their ratio. --record writes today's figures as the new baseline, with the commit and the machine. Each
# benchmark's full output is kept in a log folder named at the end. Benchmarks are run by hand, never by ctest.
# They see only the tests' fonts (tests/fonts/base.conf) unless FONTCONFIG_FILE says otherwise; bench_screens
# runs again under a desktop's fonts (figures screens_desktop.*).
set -u
cd "$(dirname "$0")/.."
root=$PWD
record=0
if [ "${1:-}" = --record ]; then
    record=1
    shift
fi
build=${1:-build}
[ $# -gt 0 ] && shift
all=(bench_pagetext bench_textbox bench_check bench_find bench_export bench_images bench_screens bench_audio bench_startup bench_image_startup bench_slow_disk bench_webview)
wanted=("$@")
[ ${#wanted[@]} -eq 0 ] && wanted=("${all[@]}")

if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "bench.sh: $build is no build folder (bash scripts/build.sh $build first)" >&2
    exit 2
fi
targets=()
builds=()
for name in "${wanted[@]}"; do
    # The web view module is built only where Qt WebEngine is.
    if [ "$name" = bench_webview ] && [ ! -d "$build/bench/webview" ]; then
        echo "bench.sh: skipping bench_webview (no Qt WebEngine in this build)" >&2
        continue
    fi
    targets+=("$name")
    # A script: it needs the player and the sample.
    [ "$name" = bench_slow_disk ] && builds+=(folio sample) || builds+=("$name")
done
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake --build "$build" -j"$(nproc)" --target "${builds[@]}" >/dev/null || {
    echo "bench.sh: building ${builds[*]} failed" >&2
    exit 1
}

export FONTCONFIG_FILE=${FONTCONFIG_FILE:-$root/tests/fonts/base.conf}
logs=$(mktemp -d "${TMPDIR:-/tmp}/folio-bench.XXXXXX")
today=$logs/figures.txt
: >"$today"
bin=$root/$build/bin
failed=0

# run <name> <figure prefix to rename, or ""> <command...>: keeps the figures a benchmark prints.
run() {
    local name=$1 rename=$2
    shift 2
    echo "running $name ..." >&2
    if ! "$@" >"$logs/$name.log" 2>&1; then
        echo "bench.sh: $name failed, see $logs/$name.log" >&2
        failed=1
    fi
    local figures
    figures=$(sed -n 's/^figure //p' "$logs/$name.log")
    [ -n "$rename" ] && figures=$(sed "s/^${rename%%=*}/${rename#*=}/" <<<"$figures")
    [ -n "$figures" ] && echo "$figures" >>"$today"
}

for name in "${targets[@]}"; do
    case $name in
    bench_textbox) run "$name" "" env QT_QPA_PLATFORM=offscreen "$bin/$name" ;;
    bench_pagetext | bench_check | bench_find | bench_export | bench_images) run "$name" "" "$bin/$name" ;;
    bench_audio) run "$name" "" scripts/with-pulse.sh "$bin/$name" ;;
    bench_screens)
        run "$name" "" scripts/with-pulse.sh "$bin/$name"
        run "${name}_desktop" "screens.=screens_desktop." \
            env FONTCONFIG_FILE="$root/tests/fonts/desktop.conf" scripts/with-pulse.sh "$bin/$name"
        ;;
    bench_webview)
        # Chromium refuses root without this, as folio's module itself decides for its own process.
        [ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
        run "$name" "" xvfb-run -a scripts/with-pulse.sh "$bin/$name"
        ;;
    bench_startup)
        # Bare, and again with a session bus as on any desktop.
        run "$name" "" scripts/with-pulse.sh "$bin/$name"
        run "${name}_bus" "startup.=startup_bus." dbus-run-session -- scripts/with-pulse.sh "$bin/$name"
        ;;
    bench_image_startup) run "$name" "" scripts/with-pulse.sh "$bin/$name" ;;
    bench_slow_disk)
        run "$name" "" scripts/with-pulse.sh python3 bench/slowdisk/bench_slow_disk.py "$bin/folio" "$build/sample"
        ;;
    *)
        echo "bench.sh: no benchmark $name" >&2
        failed=1
        ;;
    esac
done

commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
git diff --quiet HEAD 2>/dev/null || commit="$commit+changes"
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
memory=$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)
machine="$cpu, $(nproc) cores, $memory, $(. /etc/os-release && echo "$PRETTY_NAME")"

baseline=bench/baseline.txt
echo
if [ -f "$baseline" ]; then
    sed -n 's/^# \(commit\|machine\|date\) /baseline \1: /p' "$baseline"
fi
echo "today    commit: $commit"
echo "today    machine: $machine"
echo
# One row per figure: baseline, today and today / baseline; a figure only one side has shows "-".
awk 'FILENAME == ARGV[1] { if ($0 !~ /^#/ && NF >= 3) { base[$1] = $2; unit[$1] = $3; order[++n] = $1 } next }
     { now[$1] = $2; unit[$1] = $3; if (!($1 in base)) order[++n] = $1 }
     END {
         printf "%-34s %12s %12s  %-6s %8s\n", "figure", "baseline", "today", "unit", "ratio"
         for (i = 1; i <= n; ++i) {
             k = order[i]
             b = (k in base) ? sprintf("%.4g", base[k]) : "-"
             t = (k in now) ? sprintf("%.4g", now[k]) : "-"
             r = ((k in base) && (k in now) && base[k] != 0) ? sprintf("%.2f", now[k] / base[k]) : "-"
             printf "%-34s %12s %12s  %-6s %8s\n", k, b, t, unit[k], r
         }
     }' <([ -f "$baseline" ] && cat "$baseline" || true) "$today"

if [ $record = 1 ]; then
    # A partial run keeps the recorded figures of the benchmarks it did not run; the header names this run.
    {
        echo "# Figures of scripts/bench.sh: name, value, unit. Record with scripts/bench.sh --record."
        echo "# commit $commit"
        echo "# machine $machine"
        echo "# date $(date -u +%Y-%m-%d)"
        awk 'FILENAME == ARGV[1] { now[$1] = $0; next } $0 !~ /^#/ && NF >= 3 && !($1 in now) { print }' \
            "$today" <([ -f "$baseline" ] && cat "$baseline" || true)
        cat "$today"
    } >"$logs/baseline.txt"
    mv "$logs/baseline.txt" "$baseline"
    echo
    echo "recorded in $baseline"
fi
echo
echo "logs: $logs"
exit $failed
