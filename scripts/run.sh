#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the daemon in the foreground on
# the default data home, logging to the terminal until Ctrl-C. Extra arguments go to orvexd.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache reuses objects across checkouts in other folders (CI clones afresh next to this one).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target orvexd
exec build/release/apps/orvexd/orvexd "$@"
