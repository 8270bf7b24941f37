#!/bin/sh
# install-ruffle.sh <folder with package.json and package-lock.json> <npm work folder> <destination>
#
# Installs the Ruffle version pinned in package-lock.json with `npm ci` and copies what the page loads
# (ruffle.js, both core.ruffle.*.js + .wasm pairs, the licences) to <destination>. Works offline once the
# package is in the npm cache; `npm cache add @ruffle-rs/ruffle@<version>` fills it ahead of time.
set -eu

if [ $# -ne 3 ]; then
    echo "usage: $0 <package folder> <npm work folder> <destination>" >&2
    exit 2
fi
src=$1
work=$2
dest=$3

if ! command -v npm >/dev/null 2>&1; then
    echo "install-ruffle: npm is missing (Debian packages nodejs and npm); .swf animations cannot be played" >&2
    exit 1
fi

mkdir -p "$work"
cp "$src/package.json" "$src/package-lock.json" "$work/"
if ! (cd "$work" && npm ci --prefer-offline --ignore-scripts --no-audit --no-fund --loglevel=error); then
    version=$(sed -n 's/.*"@ruffle-rs\/ruffle": *"\([^"]*\)".*/\1/p' "$src/package.json" | head -n 1)
    echo "install-ruffle: npm could not install @ruffle-rs/ruffle@$version: the npm registry cannot be reached" \
        "and the package is not in the npm cache ($(npm config get cache 2>/dev/null || echo '~/.npm'))." \
        "Build once with access to the registry, or run: npm cache add @ruffle-rs/ruffle@$version" >&2
    exit 1
fi

pkg="$work/node_modules/@ruffle-rs/ruffle"
tmp="$dest.partial"
rm -rf "$tmp"
mkdir -p "$tmp"
cp "$pkg/ruffle.js" "$pkg"/core.ruffle.*.js "$pkg"/*.wasm "$pkg"/LICENSE_* "$pkg/package.json" "$tmp/"

# Ruffle picks one of its two builds at run time (with or without WebAssembly extensions): both must ship.
cores=$(find "$tmp" -maxdepth 1 -name 'core.ruffle.*.js' | wc -l)
wasms=$(find "$tmp" -maxdepth 1 -name '*.wasm' | wc -l)
if [ "$cores" -lt 2 ] || [ "$wasms" -lt 2 ]; then
    echo "install-ruffle: expected two core.ruffle.*.js and two .wasm files in $pkg, found $cores and $wasms" >&2
    rm -rf "$tmp"
    exit 1
fi

rm -rf "$dest"
mv "$tmp" "$dest"
touch "$dest/.installed"
