#!/usr/bin/env bash
# Packs the build tree given as $1 into a Debian package in a temporary folder and checks that
# the package holds what a user installs, and declares the libraries the programs need.
set -euo pipefail
build="$1"
version="$2"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb="$out/orvex_${version}_amd64.deb"
listing="$(dpkg -c "$deb")"
status=0
for file in ./usr/bin/orvex ./usr/bin/orvexd ./usr/bin/orvex-javascript ./usr/lib/orvex/orvex-linux-desktop.so \
            ./usr/lib/orvex/orvex-linux-session.so \
            ./usr/lib/systemd/user/orvexd.service \
            ./usr/share/applications/orvex-url.desktop ./usr/share/man/man1/orvex.1 \
            ./usr/share/man/man1/orvexd.1 ./usr/share/doc/orvex/example-document.json \
            ./usr/share/doc/orvex/example-document.md; do
    if ! grep -q " $file\$" <<<"$listing"; then
        echo "missing from the package: $file"
        status=1
    fi
done
# KWin matches the desktop entries that grant fake input, the clipboard and screenshots by the
# programs' absolute paths.
dpkg-deb -x "$deb" "$out/root"
for program in orvexd orvex; do
    entry="$out/root/usr/share/applications/$program.desktop"
    if ! grep -qx "Exec=/usr/bin/$program" "$entry" ||
        ! grep -qx "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,zwlr_data_control_manager_v1" "$entry" ||
        ! grep -qx "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2" "$entry"; then
        echo "the package's $program.desktop does not grant fake input, the clipboard and screenshots to /usr/bin/$program"
        status=1
    fi
done
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libsecret-1-0 libsystemd0 libcurl4 libduktape; do
    if ! grep -q "$library" <<<"$depends"; then
        echo "not declared: $library (Depends: $depends)"
        status=1
    fi
done
if ! grep -q "pocketsphinx-en-us" <<<"$(dpkg-deb -f "$deb" Recommends)"; then
    echo "the speech model is not recommended"
    status=1
fi
unit="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/user/orvexd.service)"
if ! grep -qx "ExecStart=/usr/bin/orvexd" <<<"$unit"; then
    echo "the unit does not start the packaged daemon"
    status=1
fi
# The packaged `orvex` finds the desktop's module where the package puts it: a tool that needs the
# desktop answers from it rather than saying the module cannot be used.
dpkg -x "$deb" "$out/root"
mkdir -p "$out/home/data/OrvexPro"
echo '{"globalLevel": "permissive", "tools": {}}' >"$out/home/data/OrvexPro/mcp-policy.json"
# The answer comes before the input ends: a server whose input ends leaves tool calls unanswered.
coproc server {
    env -i PATH="$PATH" HOME="$out/home" XDG_DATA_HOME="$out/home/data" XDG_STATE_HOME="$out/home/state" \
        XDG_CONFIG_HOME="$out/home/config" ORVEX_MCP_TOKEN=0123456789abcdef \
        "$out/root/usr/bin/orvex" mcp 2>/dev/null
}
echo '{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"check_permissions","arguments":{}}}' \
    >&"${server[1]}"
answer=""
read -r -t 60 answer <&"${server[0]}" || true
eval "exec ${server[1]}>&-"
wait "$server_PID" || true
if ! grep -q '"result"' <<<"$answer" || grep -q "desktop module" <<<"$answer"; then
    echo "the packaged orvex does not reach its desktop module: $answer"
    status=1
fi
exit $status
