#!/usr/bin/env bash
# Measures what each compile costs in CPU time, whatever else the machine is doing, so that build
# times can be compared on a shared machine. Configure a build folder with it in place of ccache,
# build, and sum the log (each line: object, user seconds, system seconds):
#
#   cmake --preset dev -DCCACHE_PROGRAM="$PWD/scripts/compile-cpu-launcher.sh"
#   cmake --build build/dev -j2
#   awk '{s += $2 + $3} END {print NR " compiles, " s " s CPU"}' build/dev/compile-cpu.log
#
# Every compile runs without ccache, so the sum is a cold build's; configure again with
# -DCCACHE_PROGRAM="$(command -v ccache)" to get the cache back.
# It needs GNU time (the Debian package time), which no build or test needs otherwise.
set -uo pipefail

object=""
previous=""
for argument in "$@"; do
  [[ "$previous" == -o ]] && object=$argument
  previous=$argument
done

times=$(mktemp)
CCACHE_DISABLE=1 /usr/bin/time -f "%U %S" -o "$times" "$@"
status=$?
echo "$object $(tail -n 1 "$times")" >>"${COMPILE_CPU_LOG:-compile-cpu.log}"
rm -f "$times"
exit "$status"
