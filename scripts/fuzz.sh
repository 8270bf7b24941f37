#!/bin/bash
# fuzz.sh [seconds per target] [target...]: builds the fuzz configuration with clang in build-fuzz (the program
# and its modules too, the libFuzzer targets among them) and runs each target for the given time (default 60)
# under AddressSanitizer and UndefinedBehaviorSanitizer, on a corpus grown from the sample publication's seeds.
# Fails when any target crashes, leaks, hangs or runs out of memory; the input that did it is kept in
# build-fuzz/fuzz-artifacts/ and its log in build-fuzz/fuzz-logs/.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(start_sml page_text picture mp3 iso_image nrg_image zip_archive 7z_archive)

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Three builds (plain, sanitizers, fuzzing) with debug information outgrow ccache's default 5 GB.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DFOLIO_FUZZ=ON >/dev/null
cmake --build build-fuzz --target all fuzz -j"$(nproc)"

# Our own sanitizer settings, whatever the caller exported for its test runs.
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp
mkdir -p build-fuzz/fuzz-artifacts build-fuzz/fuzz-logs
failed=()
for target in "${targets[@]}"; do
    corpus=build-fuzz/fuzz-corpus/$target
    seeds=build-fuzz/fuzz-seeds/$target
    log=build-fuzz/fuzz-logs/$target.log
    mkdir -p "$corpus"
    options=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 -keep_seed=1
             -artifact_prefix="build-fuzz/fuzz-artifacts/$target-")
    [ -f "build-fuzz/fuzz-seeds/$target.dict" ] && options+=(-dict="build-fuzz/fuzz-seeds/$target.dict")
    # No picture the decoder admits needs more than a few hundred MB; one far larger allocation is a finding
    # (a PNG chunk claiming 2 GB once did it from a file of 958 bytes).
    [ "$target" = picture ] && options+=(-malloc_limit_mb=512)
    echo "fuzz: $target for $seconds s"
    # Inputs that once failed or cost far too much are replayed on every run.
    inputs=("$corpus" "$seeds")
    [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
    if build-fuzz/bin/fuzz_"$target" "${options[@]}" "${inputs[@]}" >"$log" 2>&1; then
        status=ok
    else
        status=FAILED
        failed+=("$target")
        grep -A 30 -m 1 -E "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|ALARM|out-of-memory" \
            "$log" || tail -n 40 "$log"
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
    echo "fuzz: $target $status: ${runs:-?} runs, ${speed:-?}/s, ${coverage:-no coverage line}"
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: failed: ${failed[*]} (inputs in build-fuzz/fuzz-artifacts/, logs in build-fuzz/fuzz-logs/)" >&2
    exit 1
fi
