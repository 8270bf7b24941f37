#!/bin/bash
# build.sh <build folder> [cmake options...]: configures and builds everything, the sample publication included.
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build}
# Let ccache reuse objects across clones in other folders (CI builds a fresh clone each time).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Three builds (plain, sanitizers, fuzzing) with debug information outgrow ccache's default 5 GB.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$dir" -j"$(nproc)"
