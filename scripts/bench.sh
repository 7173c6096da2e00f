#!/usr/bin/env bash
# Builds the release preset and runs every benchmark; arguments go to each benchmark binary
# (for example --benchmark_filter=RunLoop).
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache reuses objects across checkouts in other folders (CI clones afresh next to this one).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
for benchmark in build/release/bench/orvex_bench_*; do
  [[ -x "$benchmark" ]] || continue
  echo "== $(basename "$benchmark")"
  "$benchmark" "$@"
done
