#!/usr/bin/env bash
# Installs what is missing, builds the dev preset (Debug with sanitizers) and runs every test,
# then fuzzes every reader of outside input briefly (ORVEX_FUZZ_SECONDS each, default 20) so that
# a regression shows at once. It also checks that the builds use only packages install-deps.sh
# installs and that the builds it does not make still configure; with ORVEX_FORBID_SKIPS=1 (CI)
# a test that skips, for a tool that is not installed, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache reuses objects across checkouts in other folders (CI clones afresh next to this one).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
scripts/check-build-packages.sh build/dev
scripts/check-configurations.sh

log=build/dev/ctest-output.log
ctest --preset dev "$@" 2>&1 | tee "$log"
if [[ "${ORVEX_FORBID_SKIPS:-0}" == 1 ]] && grep -q '(Skipped)$' "$log"; then
  echo "test: tests skipped, each for a tool or service this machine lacks:" >&2
  grep '(Skipped)$' "$log" >&2
  exit 1
fi

scripts/fuzz.sh all "${ORVEX_FUZZ_SECONDS:-20}"
scripts/check-build-packages.sh build/fuzz
