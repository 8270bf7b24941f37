#!/bin/bash
# Sets up a fresh machine, builds the player and its sample publication, and runs the player on it.
set -eu
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
exec build/bin/folio build/sample
