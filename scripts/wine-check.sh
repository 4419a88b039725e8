#!/usr/bin/env bash
# Checks the Windows build (scripts/build-windows.sh) against the Linux one, under Wine:
#   - each DLL exports exactly the entry points of its linker version script;
#   - the status client prints what `qorvhost status` prints for the same replies;
#   - the status library's version, strings and pictures answer as its tables hold them;
#   - the settings interface's C clients print what they print on Linux for the same steps, on
#     a QK7700 printer set up as the spooler keeps one: its driver's files in the driver folder,
#     its driver and printer keys in the registry;
#   - the interface library answers the spooler's calls without a window (drv_client) as on Linux.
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

# Export tables against the version scripts (DllMain included where the library lists it), and
# the status library's against its .def, which gives each export the ordinal monitors bind by.
declare -A maps=([QK770d64]=status/QK770d64.map [qorvui]=ui64/qorvui.map
                 [qorvgr]=gr64/qorvgr.map [qorvexc]=exclude/qorvexc.map
                 [QK7RESus]=companions/QK7RESus/QK7RESus.map)
declare -A defs=([QK770d64]=status/QK770d64.def)
for dll in "$bin"/*.dll; do
    [ ! -e "$dll" ] || [ -n "${maps[$(basename "$dll" .dll)]:-}" ] || fail "$(basename "$dll") is no deliverable"
done
# exports DLL: "NAME ORDINAL" for each export of the DLL's export table.
exports() {
    x86_64-w64-mingw32-objdump -p "$1" | awk '
        /Ordinal Base/ { base = $NF }
        /\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
        names && /^$/ { names = 0 }
        names { gsub(/[][]/, " "); print $2, $1 + base }' | sort
}
for name in $(printf '%s\n' "${!maps[@]}" | sort); do
    dll=$bin/$name.dll map=${maps[$name]} def=${defs[$name]:-}
    if [ ! -f "$dll" ]; then
        fail "$name.dll was not built"
        continue
    fi
    # (A module of resources only exports nothing: its script has no global names.)
    names=$(sed -n '/global:/,/local:/p' "$map" | { grep -o '^ *[A-Za-z_][A-Za-z0-9_]*;' || true; } |
        tr -d ' ;' | sort)
    have=$(exports "$dll")
    if [ -n "$def" ]; then
        want=$(sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\) @\([0-9]*\)$/\1 \2/p' "$def" | sort)
        [ "$(cut -d' ' -f1 <<<"$want")" = "$(grep -vx DllMain <<<"$names")" ] ||
            fail "$def and $map name other exports"
        what="entry points under their ordinals"
    else
        want=$names have=$(cut -d' ' -f1 <<<"$have")
        what="entry points"
    fi
    if [ "$want" = "$have" ]; then
        echo "wine-check: $name.dll exports its $(grep -c . <<<"$have" || true) $what"
    else
        fail "$name.dll's exports differ from ${def:-$map}:"
        diff <(echo "$want") <(echo "$have") || true
    fi
done

# The status client against the host, language by language, and on a reply whose numbers go
# past 32 bits (each side reads them as the 32-bit long of Windows).
root=$(mktemp -d)
trap 'rm -rf "$root"; /usr/lib/wine/wineserver -k 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
for run in "examples/status-reply.txt EN" "examples/status-reply.txt DE" \
    "examples/status-reply.txt JP" "tests/status/long-numbers-reply.txt EN"; do
    read -r reply language <<<"$run"
    "$linux/bin/qorvhost" --root "$root" status "$reply" "$language" >"$root/linux.txt"
    "$wine" "$bin/status_client.exe" "$reply" "$language" >"$root/wine.txt" ||
        fail "status_client on $reply in $language exited with $?"
    if cmp -s "$root/linux.txt" "$root/wine.txt"; then
        echo "wine-check: the status client prints what qorvhost status prints ($reply, $language)"
    else
        fail "the status client's output differs from qorvhost status ($reply, $language):"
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

# The clients, when built: a fresh QK7700 printer on each side, the same steps run on both.
if [ -f "$bin/exc_client.exe" ] && [ -f "$bin/api_client.exe" ] && [ -f "$bin/qorvexc.dll" ]; then
    ini() {
        tr -d '\r' <models/drivers.ini | awk -F= -v key="$1" '/^\[/ { model = $0 }
            model == "[QK7700]" && $1 == key { print substr($0, length(key) + 2) }'
    }
    printer=$(ini DriverName) data=$(ini DataFile)
    # The driver's files as the set-up copies them: the data files, and the modules that were
    # built (the Linux set-up also leaves out the modules it has not built).
    drivers=$WINEPREFIX/drive_c/windows/system32/spool/drivers/x64/3
    rm -rf "$drivers" "$WINEPREFIX/drive_c/_qorv"
    mkdir -p "$drivers" "$WINEPREFIX/drive_c/_qorv"
    dependent=()
    for file in "$data" $(ini DriverFile) $(ini ConfigFile) $(ini DependentFiles | tr , ' '); do
        if [ -f "models/$file" ]; then
            cp "models/$file" "$drivers/"
        elif [ -f "$bin/$file" ]; then
            cp "$bin/$file" "$drivers/"
        elif [ -f "$linux/bin/$file" ]; then
            # Data files the build makes (the built-in favourites) are the same for Windows.
            cp "$linux/bin/$file" "$drivers/"
        else
            continue
        fi
        case $file in
        "$data" | "$(ini DriverFile)" | "$(ini ConfigFile)") ;;
        *) dependent+=("$file") ;;
        esac
    done
    # REG_MULTI_SZ as a registry file spells it: UTF-16LE bytes, each name ended, then the list.
    multi() {
        { printf '%s\0' "$@"; printf '\0'; } | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 -v |
            tr -s ' \n' ' ' | sed 's/^ //; s/ $//; s/ /,/g'
    }
    key='HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Print'
    # The printer's key is made again, and the printer the spooler road adds is removed, so
    # nothing an earlier run stored in either is left.
    spooled="Spooled $printer"
    cat >"$root/printer.reg" <<REG
Windows Registry Editor Version 5.00

[$key\Environments\Windows x64\Drivers\Version-3\\$printer]
"Version"=dword:00000003
"Driver"="$(ini DriverFile)"
"Configuration File"="$(ini ConfigFile)"
"Data File"="$data"
"Help File"="$(ini HelpFile)"
"Dependent Files"=hex(7):$(multi "${dependent[@]}")
"Monitor"=""
"Datatype"="RAW"

[-$key\Printers\\$printer]

[-$key\Printers\\$spooled]

[$key\Printers\\$printer]
"Name"="$printer"
"Port"="FILE:"
"Printer Driver"="$printer"
"Attributes"=dword:00000040
"Priority"=dword:00000001
"Print Processor"="winprint"
"Datatype"="RAW"
REG
    "$wine" regedit /S "Z:$root/printer.reg"
    # What the spooler does for a printer it adds, and Wine's does not for one set up through
    # the registry (the Linux set-up adds it through the stand-in's spooler): the driver's
    # default device mode stored as the printer's, then the initialise event.
    interface='C:\Windows\System32\spool\drivers\x64\3\qorvui.dll'
    if [ -f "$bin/drv_client.exe" ] && [ -f "$bin/qorvui.dll" ]; then
        "$wine" "$bin/drv_client.exe" --added "$interface" "$printer" ||
            fail "the driver's default device mode and initialise event on $printer"
    fi
    mkdir -p "$root/linux"
    "$linux/bin/qorvhost" --root "$root/linux" --admin install QK7700 >/dev/null

    printf '@PJL SET %s \r\n' 'APLPAGESIZE = A4' 'APLPAGELAYOUT = PORTRAIT' 'PAPER = A4' \
        'TRAY = TRAY1' 'COPIES = 1' >"$root/base.txt"
    library='C:\Windows\System32\spool\drivers\x64\3\qorvexc.dll'
    # client NAME ARGS...: one run on each side, @BASE@ the base file by that side's path. The
    # Windows C runtime writes a line end as CR LF.
    client() {
        local name=$1 linuxCode=0 wineCode=0
        shift
        QORV_MACHINE_ROOT=$root/linux "$linux/bin/$name" "${@//@BASE@/$root/base.txt}" \
            >"$root/linux.txt" 2>&1 || linuxCode=$?
        "$wine" "$bin/$name.exe" "${@//@BASE@/Z:$root/base.txt}" >"$root/wine.txt" 2>&1 ||
            wineCode=$?
        sed -i 's/\r$//' "$root/wine.txt"
        if [ -n "${unreached:-}" ]; then
            sed -i -E "/^($unreached):/d" "$root/linux.txt" "$root/wine.txt"
        fi
        if [ "$linuxCode" = "$wineCode" ] && cmp -s "$root/linux.txt" "$root/wine.txt"; then
            echo "wine-check: $name prints what it prints on Linux ($(head -1 "$root/wine.txt"))"
        else
            fail "$name $* differs from its Linux run (exit $linuxCode, under Wine $wineCode):"
            diff "$root/linux.txt" "$root/wine.txt" | head -20 || true
        fi
    }
    client exc_client "$library" "$printer" @BASE@ PAPER=A3 TRAY
    # A number past 32 bits, read as the 32-bit long of Windows on both sides.
    client exc_client "$library" "$printer" @BASE@ COPIES=4294967297 COPIES
    client exc_client 'C:\Windows\System32\nosuch.dll' P B X=1 C
    client exc_client "$library" 'No such printer' @BASE@ X=1 C
    client api_client "$library" "$printer"
    if [ -f "$bin/drv_client.exe" ] && [ -f "$bin/qorvui.dll" ]; then
        client drv_client "$interface" "$printer"
    fi
    # The graphics library loads under Wine (the engine calls Wine's gdi32 lacks are bound to
    # stubs) and answers what the print system asks before it draws.
    if [ -f "$bin/drv_client.exe" ] && [ -f "$bin/qorvgr.dll" ]; then
        client drv_client --graphics "${interface%\\*}\\$(ini DriverFile)"
    fi

    # The road a Windows program takes: the driver and a printer of it added through Wine's
    # spooler from the files as built, then the spooler's DocumentPropertiesW and
    # DeviceCapabilitiesW. On Linux the same printer comes from `qorvhost install`.
    if [ -f "$bin/drv_client.exe" ] && [ -f "$bin/qorvui.dll" ] && [ -f "$bin/qorvgr.dll" ]; then
        staged=$root/driver-files
        mkdir -p "$staged"
        cp "$drivers"/* "$staged/"
        windows() { printf 'Z:%s' "$(tr / '\\' <<<"$staged/$1")"; }
        dependentPaths=()
        for file in "${dependent[@]}"; do
            dependentPaths+=("$(windows "$file")")
        done
        "$wine" "$bin/drv_client.exe" --install "$spooled" "$printer" "$(windows "$(ini DriverFile)")" \
            "$(windows "$(ini ConfigFile)")" "$(windows "$data")" "$(windows "$(ini HelpFile)")" \
            "${dependentPaths[@]}" >"$root/install.txt" 2>&1 ||
            fail "the driver and printer added through Wine's spooler: $(tr -d '\r' <"$root/install.txt")"
        # Wine's AddPrinterW neither stores the driver's default device mode nor raises the
        # initialise event (docs/windows.md): the client does both, as for the registry printer.
        "$wine" "$bin/drv_client.exe" --added "$interface" "$spooled" >/dev/null ||
            fail "the driver's default device mode and initialise event on $spooled"
        "$linux/bin/qorvhost" --root "$root/linux" --admin install QK7700 "$spooled" >/dev/null
        # Wine's DeviceCapabilitiesW passes the library no printer handle, so the answers that
        # need the printer's settings are -1 there (docs/windows.md): those lines are left out
        # (the library road above checks them with a handle); the rest must agree.
        unreached='DC_FIELDS|DC_PAPERS|DC_PAPERSIZE|DC_BINS|DC_DUPLEX|DC_BINNAMES|DC_ENUMRESOLUTIONS'
        unreached+='|DC_TRUETYPE|DC_PAPERNAMES|DC_COLLATE|DC_MEDIAREADY|DC_STAPLE|DC_COLORDEVICE'
        client drv_client --spooler "$spooled"
        unreached=
    fi
fi

if ((failures)); then
    echo "wine-check: $failures checks failed"
    exit 1
fi
