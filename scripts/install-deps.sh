#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Orvex need.
# Idempotent and non-interactive: it asks apt only for what is missing, and
# refreshes the package lists only when something is. With --list it prints the packages, one a
# line, and installs nothing (scripts/check-build-packages.sh compares the build with them).
set -euo pipefail

packages=(
  # Toolchain.
  g++ cmake ninja-build ccache lld pkg-config clang-format
  # Fuzzing (scripts/fuzz.sh): clang and its libFuzzer and sanitizer runtimes.
  clang libclang-rt-dev
  # Libraries the engine is built on.
  nlohmann-json3-dev libasio-dev libfmt-dev libpcre2-dev libicu-dev
  libcurl4-openssl-dev libplist-dev libcli11-dev
  # The readable form of the document (`orvex show`, `apply`, `edit`).
  libyaml-cpp-dev
  # The JavaScript action's engine.
  duktape-dev
  # Tests and benchmarks.
  libgtest-dev libgmock-dev libbenchmark-dev
  # Real desktop backends.
  libx11-dev libxtst-dev libxi-dev libxfixes-dev libxrandr-dev libxres-dev libxext-dev
  libglib2.0-dev libatspi2.0-dev libgtk-3-dev libxkbcommon-dev libwayland-dev
  libsystemd-dev libsecret-1-dev libturbojpeg0-dev libpng-dev libcups2-dev
  libespeak-ng-dev libpulse-dev libpocketsphinx-dev pocketsphinx-en-us libcanberra-dev
  # Tools the tests drive: the desktop (with a window manager, the accessibility bus and a terminal), the time-zone database, the service manager's unit
  # checker and the Debian packaging tools (cpack reads each file's type with file); a bus daemon for the fake logind and notification
  # server, the journal's import tool, and the kernel's network tools for the netlink tests.
  xvfb openbox at-spi2-core x11-utils xdotool xterm espeak-ng zsh tzdata systemd dpkg-dev file dbus systemd-journal-remote iproute2
  # A sound server of the test's own for the volume and speech tests, and its recorder.
  pulseaudio pulseaudio-utils
  # A headless Wayland compositor for the wayland tests, the virtual keyboard that types into it and
  # a terminal whose windows stand for the user's applications there, and the clipboard tools that
  # read and write the clipboard beside the engine.
  sway wtype foot wl-clipboard
  # KDE Plasma's backend: KWin's protocol descriptions it is built
  # with; KWin (with its global shortcut service inside) and the service cache builder that lets
  # the KDE tests' input client use fake input.
  plasma-wayland-protocols kwin-wayland libkf5service-bin
  # GNOME's backend: the settings daemon's schema of custom keyboard shortcuts (which its hotkeys
  # write), and Mutter, which runs headless for the GNOME tests' session.
  gnome-settings-daemon-common mutter
)

if [[ "${1:-}" == --list ]]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

# The MCP client integration test runs on Node.js. A machine that has node from elsewhere keeps
# it: Debian's npm package would pull Debian's older nodejs over it.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# apt's progress output drowns the test summary; keep it unless something fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { "${sudo_cmd[@]}" apt-get update -qq &&
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "install-deps: apt-get failed" >&2
  exit 1
fi
echo "install-deps: done"
