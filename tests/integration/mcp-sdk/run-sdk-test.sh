#!/usr/bin/env bash
# Runs the official TypeScript MCP client (client.mjs) against the built `orvex` binary.
# Usage: run-sdk-test.sh ORVEX_BINARY WORK_FOLDER
# The client's packages are installed into WORK_FOLDER from the committed lock file, preferring
# npm's cache, and only again when the lock file changes. Exit status 77 means skipped.
set -euo pipefail

binary=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "SKIPPED: node and npm are not installed; the MCP SDK client test needs them."
  exit 77
fi

mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$here/client.mjs" "$work/"
stamp="$work/node_modules/.orvex-lock"
if ! cmp -s "$here/package-lock.json" "$stamp" 2>/dev/null; then
  (cd "$work" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
  cp "$here/package-lock.json" "$stamp"
fi

home=$(mktemp -d "${TMPDIR:-/tmp}/orvex-sdk-test-XXXXXX")
trap 'rm -rf "$home"' EXIT
cd "$work"
# No X display, whatever desktop the suite runs under: the screenshot it asks for fails alike.
unset DISPLAY
node client.mjs "$binary" "$home"
