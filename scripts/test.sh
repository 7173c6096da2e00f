#!/usr/bin/env bash
# Installs what is missing, builds the dev preset (Debug with sanitizers) and runs every test,
# then fuzzes every reader of outside input briefly (ORVEX_FUZZ_SECONDS each, default 20) so that
# a regression shows at once.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache reuses objects across checkouts in other folders (CI clones afresh next to this one).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev "$@"
scripts/fuzz.sh all "${ORVEX_FUZZ_SECONDS:-20}"
