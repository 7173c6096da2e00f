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
# The MCP server benchmark runs the official TypeScript SDK's stdio server beside ours, from the
# lock file the SDK client test uses; without node and npm those rows are skipped.
sdk=build/release/bench/mcp-sdk
if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
  mkdir -p "$sdk"
  cp tests/integration/mcp-sdk/package.json tests/integration/mcp-sdk/package-lock.json \
    bench/mcp-sdk/server.mjs "$sdk/"
  if ! cmp -s tests/integration/mcp-sdk/package-lock.json "$sdk/node_modules/.orvex-lock"; then
    (cd "$sdk" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
    cp tests/integration/mcp-sdk/package-lock.json "$sdk/node_modules/.orvex-lock"
  fi
  export ORVEX_MCP_SDK_BENCH_DIR="$PWD/$sdk"
fi
for benchmark in build/release/bench/orvex_bench_*; do
  [[ -x "$benchmark" ]] || continue
  echo "== $(basename "$benchmark")"
  "$benchmark" "$@"
done
