#!/bin/bash
# Sets up a fresh machine, builds, and runs every test: once as built (as root in CI also the Debian package:
# built, installed, run, removed), the screens and end-to-end tests again under the fonts of desktops, every test
# once more built with clang, AddressSanitizer and UndefinedBehaviorSanitizer; then a minute of fuzzing per parser,
# from that same build. Audio tests get a private PulseAudio server, end-to-end tests an Xvfb display. Tests that
# own no display, sound server or timing run side by side. The time of each pass is printed at the end.
set -eu
cd "$(dirname "$0")/.."
began=$SECONDS
passes=()

# pass <name> <command...>: runs one pass and notes its time.
pass() {
    local name=$1 start=$SECONDS
    shift
    if "$@"; then
        passes+=("$(printf '%-36s %5d s' "$name" $((SECONDS - start)))")
    else
        local status=$?
        passes+=("$(printf '%-36s %5d s  FAILED' "$name" $((SECONDS - start)))")
        exit $status
    fi
}
report() {
    echo "test.sh: time per pass"
    for line in "${passes[@]}"; do
        echo "  $line"
    done
    printf '  %-36s %5d s\n' total $((SECONDS - began))
}
trap report EXIT

pass setup bash scripts/setup.sh
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox"
# Only the fonts setup.sh installs for the tests, whatever else the machine has (fontconfig wants the path whole).
fonts=$PWD/tests/fonts
export FONTCONFIG_FILE=$fonts/base.conf
jobs=(-j "$(nproc)")

pass build bash scripts/build.sh build
pass tests scripts/with-pulse.sh ctest --test-dir build --output-on-failure "${jobs[@]}" -LE package
# The package test installs and removes a system package: only as root on a CI machine.
if [ "$(id -u)" -eq 0 ] && [ "${CI:-}" = true ]; then
    pass package scripts/with-pulse.sh ctest --test-dir build --output-on-failure -L package
fi
# Screens, keys and whole readings again under the fonts of desktops, whose line heights differ: nothing may
# depend on them.
pass "tests, desktop fonts" env FONTCONFIG_FILE="$fonts/desktop.conf" scripts/with-pulse.sh \
    ctest --test-dir build --output-on-failure "${jobs[@]}" -L 'fonts|e2e' -LE 'install|package'
pass "tests, droid fonts" env FONTCONFIG_FILE="$fonts/droid-fallback.conf" scripts/with-pulse.sh \
    ctest --test-dir build --output-on-failure "${jobs[@]}" -L fonts

# One clang build for the sanitizers and the fuzz targets: everything carries the fuzzer's coverage
# instrumentation, which costs the tests little and saves a third build. No benchmarks and no web view module:
# neither runs under the sanitizers.
pass "build, sanitizers and fuzzing" bash scripts/build.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_COMPILER=clang++ -DFOLIO_SANITIZE=ON -DFOLIO_FUZZ=ON \
    -DFOLIO_BUILD_TESTS=ON -DFOLIO_BUILD_BENCH=OFF
# Qt and fontconfig keep caches until exit; leaks are not what this run looks for.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pass "tests, sanitizers" scripts/with-pulse.sh ctest --test-dir build-sanitize --output-on-failure "${jobs[@]}" \
    -LE 'webview|install|package|orca'

# Bounded fuzzing of each parser of publication bytes; a crash fails the run.
pass fuzzing env FUZZ_BUILD=build-sanitize bash scripts/fuzz.sh 60
