#!/bin/bash
# fuzz.sh [seconds per target] [target...]: builds the libFuzzer targets with clang and runs each for the given time
# (default 60) under AddressSanitizer and UndefinedBehaviorSanitizer, as many at once as there are cores, on a
# corpus grown from the sample publication's seeds. The build is build-fuzz (the targets alone), or the folder
# FUZZ_BUILD names, configured already with -DFOLIO_FUZZ=ON (scripts/test.sh gives its sanitizer build, which
# makes the tests and the targets in one). Fails when any target crashes, leaks, hangs or runs out of memory; the
# input that did it is kept in <build>/fuzz-artifacts/ and its log in <build>/fuzz-logs/.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(start_sml page_text picture mp3 iso_image nrg_image zip_archive 7z_archive)
build=${FUZZ_BUILD:-build-fuzz}

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime CCACHE_PCH_EXTSUM=true
if [ "$build" = build-fuzz ]; then
    cmake -G Ninja -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DFOLIO_FUZZ=ON \
        >/dev/null
fi
cmake --build "$build" --target fuzz -j"$(nproc)"

# Our own sanitizer settings, whatever the caller exported for its test runs.
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp
mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"

# Runs one target; its summary goes to <log>.summary, and a failure leaves <log>.failed.
run_target() {
    local target=$1
    local corpus=$build/fuzz-corpus/$target seeds=$build/fuzz-seeds/$target log=$build/fuzz-logs/$target.log
    mkdir -p "$corpus"
    rm -f "$log.failed"
    local options=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 -keep_seed=1
                   -artifact_prefix="$build/fuzz-artifacts/$target-")
    [ -f "$build/fuzz-seeds/$target.dict" ] && options+=(-dict="$build/fuzz-seeds/$target.dict")
    # No picture the decoder admits needs more than a few hundred MB; one far larger allocation is a finding
    # (a PNG chunk claiming 2 GB once did it from a file of 958 bytes).
    [ "$target" = picture ] && options+=(-malloc_limit_mb=512)
    # Inputs that once failed or cost far too much are replayed on every run.
    local inputs=("$corpus" "$seeds")
    [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
    local status=ok
    if ! "$build/bin/fuzz_$target" "${options[@]}" "${inputs[@]}" >"$log" 2>&1; then
        status=FAILED
        touch "$log.failed"
    fi
    local runs speed coverage
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
    echo "fuzz: $target $status: ${runs:-?} runs, ${speed:-?}/s, ${coverage:-no coverage line}"
}

jobs=$(nproc)
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    echo "fuzz: $target for $seconds s"
    run_target "$target" &
done
wait

failed=()
for target in "${targets[@]}"; do
    log=$build/fuzz-logs/$target.log
    if [ -f "$log.failed" ]; then
        failed+=("$target")
        echo "fuzz: $target failed:"
        grep -A 30 -m 1 -E "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|ALARM|out-of-memory" \
            "$log" || tail -n 40 "$log"
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: failed: ${failed[*]} (inputs in $build/fuzz-artifacts/, logs in $build/fuzz-logs/)" >&2
    exit 1
fi
