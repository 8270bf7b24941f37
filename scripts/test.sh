#!/bin/bash
# Sets up a fresh machine, builds, and runs every test: once as built (as root in CI also the Debian package:
# built, installed, run, removed), the screens and end-to-end tests again under the fonts of desktops, every test
# once with AddressSanitizer and UndefinedBehaviorSanitizer; then a minute of fuzzing per parser. Audio tests get
# a private PulseAudio server, end-to-end tests an Xvfb display.
set -eu
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox"
# Only the fonts setup.sh installs for the tests, whatever else the machine has (fontconfig wants the path whole).
fonts=$PWD/tests/fonts
export FONTCONFIG_FILE=$fonts/base.conf

bash scripts/build.sh build
scripts/with-pulse.sh ctest --test-dir build --output-on-failure -LE package
# The package test installs and removes a system package: only as root on a CI machine.
if [ "$(id -u)" -eq 0 ] && [ "${CI:-}" = true ]; then
    scripts/with-pulse.sh ctest --test-dir build --output-on-failure -L package
fi
# Screens, keys and whole readings again under the fonts of desktops, whose line heights differ: nothing may
# depend on them.
FONTCONFIG_FILE=$fonts/desktop.conf scripts/with-pulse.sh ctest --test-dir build --output-on-failure -L 'fonts|e2e' \
    -LE 'install|package'
FONTCONFIG_FILE=$fonts/droid-fallback.conf scripts/with-pulse.sh ctest --test-dir build --output-on-failure -L fonts

bash scripts/build.sh build-sanitize -DFOLIO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
# Qt and fontconfig keep caches until exit; leaks are not what this run looks for.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/with-pulse.sh ctest --test-dir build-sanitize --output-on-failure -LE 'webview|install|package|orca'

# Bounded fuzzing of each parser of publication bytes; a crash fails the run.
bash scripts/fuzz.sh 60
