#!/bin/bash
# build.sh <build folder> [cmake options...]: configures and builds everything, the sample publication included.
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build}
# Let ccache reuse objects across clones in other folders (CI builds a fresh clone each time).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Two builds (plain, and sanitizers with the fuzz targets) with debug information outgrow ccache's default 5 GB.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
# What ccache needs to cache compiles that use the precompiled Qt headers.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# Clang's precompiled headers differ per folder; ccache hashes the checksum made beside them instead.
export CCACHE_PCH_EXTSUM=true
shift || true
generator=()
# Ninja where the folder is new; a folder configured before keeps its generator.
[ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
# Line tables only: stacks from gdb and the sanitizers still name files and lines, and compiles take a quarter
# less time (measured on the page screen: 4.7 s with -g, 3.4 s with -g1).
cmake "${generator[@]}" -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    "$@"
cmake --build "$dir" -j"$(nproc)"
