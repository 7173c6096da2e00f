#!/usr/bin/env bash
# Fails when a build used a file of a Debian package that scripts/install-deps.sh does not
# install, itself or as a dependency of a package it installs: on a fresh machine that build would
# stop. It looks at every header the compiler read (ninja's dependency log, so a build must have
# run), every library the links name and the programs configure chose, finds the package that owns
# each file, and names each package that is missing with one file of it.
#
#   scripts/check-build-packages.sh BUILD_DIR...
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

if (($# == 0)); then
  echo "usage: scripts/check-build-packages.sh BUILD_DIR..." >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

used="$work/used"
: >"$used"
for build in "$@"; do
  if [[ ! -f "$build/build.ninja" || ! -f "$build/CMakeCache.txt" ]]; then
    echo "check-build-packages: no configured build in $build" >&2
    exit 2
  fi
  build=$(realpath "$build")
  # Headers: ninja keeps what each object included once it has been built.
  ninja -C "$build" -t deps | awk '/^    \//{print $1}' >>"$used"
  # Libraries the links name, by path or by -l.
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
  find "$build" -name '*.ninja' -print0 |
    xargs -0 grep -h '^  LINK_LIBRARIES = ' |
    tr ' ' '\n' | grep -E '^(/|-l)' | sort -u |
    while read -r token; do
      if [[ "$token" == -l* ]]; then
        found=$("$compiler" -print-file-name="lib${token#-l}.so")
        [[ "$found" == /* ]] || found=$("$compiler" -print-file-name="lib${token#-l}.a")
        [[ "$found" == /* ]] && realpath -s "$found"
      else
        echo "$token"
      fi
    done >>"$used"
  # Programs configure chose for the build itself.
  for variable in CMAKE_CXX_COMPILER CMAKE_MAKE_PROGRAM PKG_CONFIG_EXECUTABLE CCACHE_PROGRAM; do
    program=$(sed -n "s/^$variable:[A-Z]*=//p" "$build/CMakeCache.txt")
    [[ -n "$program" && "$program" == /* ]] && realpath "$program" >>"$used"
  done
  linker=$(sed -n 's/^ORVEX_LINKER:[A-Z]*=//p' "$build/CMakeCache.txt")
  if [[ -n "$linker" ]]; then
    if ! command -v "ld.$linker" >/dev/null; then
      echo "check-build-packages: the linker ld.$linker that $build uses is not installed" >&2
      exit 1
    fi
    realpath "$(command -v "ld.$linker")" >>"$used"
  fi
  echo "$build" >>"$work/builds"
done

# Files of the project itself (sources, generated files) need no package.
sort -u "$used" | grep -v -e "^$source_dir/" $(sed 's/^/-e /; s/$/\//' "$work/builds") \
  >"$work/files" || true

# Owner of every installed file, from dpkg's own lists (one pass, no dpkg -S per file).
for list in /var/lib/dpkg/info/*.list; do
  name=${list##*/}
  name=${name%.list}
  printf '%s\t%s\n' "${name%%:*}" "$list"
done >"$work/lists"
awk -F'\t' '{ package = $1; while ((getline line < $2) > 0) print line "\t" package; close($2) }' \
  "$work/lists" >"$work/owners"

# The packages a fresh machine gets: those install-deps.sh installs, everything they depend on,
# and the ones every Debian system has.
{
  scripts/install-deps.sh --list
  apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances $(scripts/install-deps.sh --list) 2>/dev/null |
    grep -v '^ '
  dpkg-query -W -f='${Package} ${Essential} ${Priority}\n' |
    awk '$2 == "yes" || $3 == "required" { print $1 }'
} | sort -u >"$work/provided"

# Each file's owner, trying the merged-/usr spelling of its folder and its real path too.
awk -F'\t' '
  FILENAME == ARGV[1] { owner[$1] = $2; next }
  {
    path = $0; alt = path
    if (sub(/^\/usr\/lib\//, "/lib/", alt) || sub(/^\/usr\/bin\//, "/bin/", alt) ||
        sub(/^\/usr\/sbin\//, "/sbin/", alt)) {} else {
      alt = path
      if (sub(/^\/lib\//, "/usr/lib/", alt) || sub(/^\/bin\//, "/usr/bin/", alt) ||
          sub(/^\/sbin\//, "/usr/sbin/", alt)) {} else alt = ""
    }
    if (path in owner) print owner[path] "\t" path
    else if (alt != "" && alt in owner) print owner[alt] "\t" path
    else print "-\t" path
  }' "$work/owners" "$work/files" >"$work/owned"

# Files no list names at their path may be reached through a symbolic link.
: >"$work/unowned"
while IFS=$'\t' read -r package path; do
  if [[ "$package" == - ]]; then
    real=$(realpath "$path")
    package=$(awk -F'\t' -v p="$real" '$1 == p { print $2; exit }' "$work/owners")
    if [[ -z "$package" ]]; then
      echo "$path" >>"$work/unowned"
      continue
    fi
  fi
  printf '%s\t%s\n' "$package" "$path"
done <"$work/owned" | sort -u -k1,1 >"$work/packages"

status=0
missing=$(awk -F'\t' 'FILENAME == ARGV[1] { provided[$1] = 1; next }
  !($1 in provided) { print "  " $1 " (for example " $2 ")" }' "$work/provided" "$work/packages")
if [[ -n "$missing" ]]; then
  echo "check-build-packages: the build uses packages that scripts/install-deps.sh does not install:" >&2
  echo "$missing" >&2
  status=1
fi
if [[ -s "$work/unowned" ]]; then
  echo "check-build-packages: the build uses files that no Debian package installed:" >&2
  sed 's/^/  /' "$work/unowned" | head -20 >&2
  status=1
fi
if ((status == 0)); then
  echo "check-build-packages: $(wc -l <"$work/files") files from $(wc -l <"$work/packages") packages, each installed by scripts/install-deps.sh"
fi
exit $status
