#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan and UBSan) and fuzzes the readers of outside
# input: every target, or the one named, for SECONDS each (default 20). Seeds come from
# tests/fuzz/corpus/<target>; what the fuzzer learns is kept in build/fuzz/corpus/<target> so
# that the next run starts from it. Any finding fails the script and names its reproducer, which
# `build/fuzz/tests/fuzz/fuzz_<target> <reproducer>` replays.
#
#   scripts/fuzz.sh [TARGET] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

target=${1:-all}
seconds=${2:-20}
targets=(mcp_server bridge_request approval_request control_request document simulate_script link
  json_input log_text bundle legacy_plist skill_package bridge_pack webhook_request)
if [[ "$target" != all ]]; then
  if [[ ! -f "tests/fuzz/$target.cpp" ]]; then
    echo "fuzz: no target '$target' (targets: ${targets[*]})" >&2
    exit 2
  fi
  targets=("$target")
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=build/fuzz
# Fuzzes one target; its result is the fuzzer's, its output goes to its log.
fuzz_one() {
  local name=$1
  local corpus="$build/corpus/$name" findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  # Bounded in time, memory and time per input; a slow input is a finding too.
  "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2560 -timeout=10 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "tests/fuzz/corpus/$name" >"$build/findings/$name.log" 2>&1
}

# One fuzzer per core at a time: each is single-threaded, and together they take the time of the
# slowest share instead of the sum.
jobs=$(nproc)
declare -A running=()
failed=()
collect() {
  local name=$1 status=$2
  local log="$build/findings/$name.log" findings="$build/findings/$name"
  if ((status == 0)); then
    grep -E '^stat::number_of_executed_units' "$log" | sed "s/^/fuzz: $name /" || true
  else
    tail -n 40 "$log" >&2
    reproducer=$(ls -t "$findings" 2>/dev/null | head -n 1)
    echo "fuzz: FINDING in $name: ${reproducer:+$findings/$reproducer} (log: $log)" >&2
    failed+=("$name")
  fi
}
wait_for_one() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  collect "${running[$pid]}" "$status"
  unset "running[$pid]"
}
for name in "${targets[@]}"; do
  while ((${#running[@]} >= jobs)); do
    wait_for_one
  done
  echo "fuzz: $name for ${seconds}s"
  fuzz_one "$name" &
  running[$!]=$name
done
while ((${#running[@]} > 0)); do
  wait_for_one
done

if ((${#failed[@]} > 0)); then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: no findings"
