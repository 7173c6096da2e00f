#!/usr/bin/env bash
# Installs what is missing, builds the dev preset (Debug with sanitizers) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache reuses objects across checkouts in other folders (CI clones afresh next to this one).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev "$@"
