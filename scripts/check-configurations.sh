#!/usr/bin/env bash
# Configures the builds that test.sh does not make, each in a folder of its own that is removed
# afterwards, so that a configuration only a packager or a benchmark run uses cannot break
# unnoticed: the release preset without tests (benchmarks on) and without tests or benchmarks
# (what the package needs). The fuzz preset is configured by fuzz.sh itself.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

configure() {
  local name=$1
  shift
  if ! cmake --preset release -B "$work/$name" "$@" >"$work/$name.log" 2>&1; then
    cat "$work/$name.log" >&2
    echo "check-configurations: the release preset with $* does not configure" >&2
    exit 1
  fi
  echo "check-configurations: release with $* configures"
}

configure no-tests -DORVEX_BUILD_TESTS=OFF -DORVEX_BUILD_BENCHMARKS=ON
configure package -DORVEX_BUILD_TESTS=OFF -DORVEX_BUILD_BENCHMARKS=OFF
