#!/bin/bash
# Sets up a fresh machine, builds the player without its tests and makes the Debian package
# build-package/folio_<version>_<arch>.deb. Install it with: sudo apt-get install ./build-package/folio_*.deb
set -eu
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build-package -DFOLIO_BUILD_TESTS=OFF
(cd build-package && cpack -G DEB)
ls build-package/folio_*.deb
