#!/usr/bin/env bash
# Installs what is missing, builds the daemon and the orvex command with the package preset (the
# release build without tests or benchmarks; the two programs alone, not the desktop's other
# helpers) and runs the daemon in the foreground on
# the default data home, logging to the terminal until Ctrl-C. Extra arguments go to orvexd.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache reuses objects across checkouts in other folders (CI clones afresh next to this one).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

scripts/install-deps.sh
cmake --preset package >/dev/null
cmake --build --preset package --target orvexd orvex
exec build/package/apps/orvexd/orvexd "$@"
