#!/usr/bin/env bash
# Builds the package preset (the release build without tests or benchmarks) and the Debian package
# build/package/orvex_<version>_amd64.deb: both programs with the desktop's modules (built with
# orvex), the systemd user unit, the orvex:// link handler, the manual pages and the example
# document with the pages that explain it.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

scripts/install-deps.sh
cmake --preset package >/dev/null
cmake --build --preset package
cd build/package
cpack -G DEB
ls "$PWD"/orvex_*.deb
