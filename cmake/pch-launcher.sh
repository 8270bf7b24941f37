#!/bin/bash
# pch-launcher.sh <ccache> <compiler> <arguments...>: the compiler launcher of the target that makes clang's
# precompiled Qt headers. Clang's header records the folder it was made in, so a copy from ccache made in another
# clone would not do, and every compile that uses it would miss the cache there. So the header is always made
# here, without ccache, and beside it goes a checksum of what decides its contents, without the folder: ccache
# (pch_external_checksum) hashes that in place of the header, and a fresh clone hits the cache again.
set -eu
ccache=$1
shift
args=("$@")
out=
for ((i = 0; i < ${#args[@]}; i++)); do
    [ "${args[i]}" = -o ] && out=${args[i + 1]}
done
case $out in
*.pch) ;;
*) exec "$ccache" "$@" ;;
esac

"$@"
# The same compile, preprocessed without line markers: every header's text and the macros' effect on it.
preprocess=()
for ((i = 0; i < ${#args[@]}; i++)); do
    case ${args[i]} in
    -o | -MT | -MF) i=$((i + 1)) ;;
    -MD | -c) ;;
    -Xclang) [ "${args[i + 1]}" = -emit-pch ] && i=$((i + 1)) || preprocess+=("${args[i]}") ;;
    *) preprocess+=("${args[i]}") ;;
    esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
{
    printf '%s\n' "${args[@]}" | sed "s|$root|.|g; s|$PWD|.|g"
    "${preprocess[@]}" -E -P -o -
} | sha256sum >"$out.sum.new"
mv "$out.sum.new" "$out.sum"
