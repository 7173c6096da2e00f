#!/usr/bin/env bash
# Builds the release preset and the Debian package build/release/orvex_<version>_amd64.deb: both
# programs with the desktop's modules (built with orvex), the systemd user unit, the orvex:// link
# handler and the manual pages.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target orvex orvexd
cd build/release
cpack -G DEB
ls "$PWD"/orvex_*.deb
