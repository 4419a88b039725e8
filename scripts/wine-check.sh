#!/usr/bin/env bash
# Checks the Windows build (scripts/build-windows.sh) against the Linux one, under Wine:
#   - each DLL exports exactly the entry points of its linker version script;
#   - the status client prints what `qorvhost status` prints for the same replies;
#   - the status library's version, strings and pictures answer as its tables hold them.
#
#   scripts/wine-check.sh LINUX-BUILD-DIR
#
# Wine runs headless in its own prefix, build/windows/wine, made at the first run.
set -euo pipefail
cd "$(dirname "$0")/.."
linux=${1:?usage: scripts/wine-check.sh LINUX-BUILD-DIR}
out=build/windows
bin=$out/bin
export WINEPREFIX=$PWD/$out/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
unset WAYLAND_DISPLAY
wine=/usr/lib/wine/wine64
failures=0
fail() {
    echo "wine-check: FAILED: $*"
    failures=$((failures + 1))
}

# The prefix's server runs in the foreground as this script's child, so the script's processor
# time includes Wine's and the server ends with the script.
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -f -p &
server=$!
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    start=$(date +%s%N)
    "$wine" wineboot --init >/dev/null 2>&1
    echo "wine-check: made the Wine prefix in $((($(date +%s%N) - start) / 1000000)) ms"
fi

# Export tables against the version scripts (DllMain is the entry point, not an export).
declare -A maps=([QK770d64]=status/QK770d64.map [qorvui]=ui64/qorvui.map
                 [qorvgr]=gr64/qorvgr.map [qorvexc]=exclude/qorvexc.map)
for dll in "$bin"/*.dll; do
    name=$(basename "$dll" .dll)
    map=${maps[$name]:?"$name.dll is no deliverable"}
    want=$(sed -n '/global:/,/local:/p' "$map" | grep -o '^ *[A-Za-z_][A-Za-z0-9_]*;' |
        tr -d ' ;' | grep -vx DllMain | sort)
    have=$(x86_64-w64-mingw32-objdump -p "$dll" |
        sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort)
    if [ "$want" = "$have" ]; then
        echo "wine-check: $name.dll exports its $(echo "$have" | wc -l) entry points"
    else
        fail "$name.dll's exports differ from $map:"
        diff <(echo "$want") <(echo "$have") || true
    fi
done

# The status client against the host, language by language.
root=$(mktemp -d)
trap 'rm -rf "$root"; /usr/lib/wine/wineserver -k 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
for language in EN DE JP; do
    "$linux/bin/qorvhost" --root "$root" status examples/status-reply.txt "$language" \
        >"$root/linux.txt"
    "$wine" "$bin/status_client.exe" examples/status-reply.txt "$language" >"$root/wine.txt" ||
        fail "status_client in $language exited with $?"
    if cmp -s "$root/linux.txt" "$root/wine.txt"; then
        echo "wine-check: the status client prints what qorvhost status prints ($language)"
    else
        fail "the status client's output differs from qorvhost status ($language):"
        diff "$root/linux.txt" "$root/wine.txt" | head -20 || true
    fi
done

listing=$out/rc/QK770d64.expected
if "$wine" "$bin/status_client.exe" --resources "$listing" >"$root/resources.txt" &&
    cmp -s "$listing" "$root/resources.txt"; then
    echo "wine-check: QK770d64.dll answers its $(wc -l <"$listing") strings, pictures and version values"
else
    fail "QK770d64.dll's resources differ from its tables:"
    diff "$listing" "$root/resources.txt" | head -20 || true
fi

if ((failures)); then
    echo "wine-check: $failures checks failed"
    exit 1
fi
