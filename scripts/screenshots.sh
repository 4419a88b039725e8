#!/usr/bin/env bash
# Writes a PNG picture of every page of both property sheets of a QK7700 (the printing
# preferences and the printer properties, as `qorvhost properties --shot` draws them), of the
# pages of the sheet of the user's own quality set, and of every dialog of the user-interface
# resource library (opened from its control where one opens it, else its template laid out by
# the window system stand-in) into docs/screenshots/, or the folder given. Uses the build in build/dev
# (or $BUILD), building what it needs there first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/dev}
out=${1:-docs/screenshots}
if [ ! -f "$build/build.ninja" ]; then
  echo "no build in $build: configure it first (see README.md)" >&2
  exit 1
fi
cmake --build "$build" -j3 --target qorvhost test_pages
mkdir -p "$out"
rm -f "$out"/*.png
out=$(cd "$out" && pwd)
root=$(mktemp -d)
finishing=$(mktemp -d)
trap 'rm -rf "$root" "$finishing"' EXIT
host() { "$build/bin/qorvhost" --root "$root" "$@"; }
host --admin install QK7700 >/dev/null
printer="ZOPRA QK7700 QORV"
# A colour profile of the printer for the profile dialogs (the header bytes the check reads).
mkdir -p "$root/c/icc"
python3 -c 'import sys; b = bytearray(128); b[4:8] = b"QCMS"; b[12:16] = b"prtr"; b[20:24] = b"RGB "; b[36:40] = b"acsp"; b[48:52] = b"TOLV"; open(sys.argv[1], "wb").write(b)' "$root/c/icc/proof.qcm"
# The finisher with its punch and folding units installed, so that the finishing page shows all
# it offers.
host --admin set "$printer" KMD_rdmOutputOptionTypeFin2000=True \
  KMD_rdmOutputOptionTypePunch=True KMD_rdmOutputOption3TypeFoldingUnit=True >/dev/null
# The first opening of the printer properties by a user who may change the printer offers to
# set the favourites up for the printer; it is answered once here.
printf 'expect box 7004 -> ok\ncancel\n' | host --admin properties "$printer" --device --script - \
  >/dev/null
# Installing the options left no favourite chosen, as the printer properties leave it; the
# pictures show the standard settings chosen.
host --admin presets "$printer" load 0 >/dev/null
# The pages of each sheet, in their order. The finishing page shows a favourite of the user's
# that staples and punches, kept on a copy of the machine so that the other pictures show the
# built-in favourites only. The printer properties are shown as a user who may change the
# printer sees them.
document_pages="1001 1002 1003 1004 1005 1006 1010 4023"
device_pages="1011 1008 1015 4019"
cp -a "$root/." "$finishing"
printf 'page 1004\ncheck 2099 on\ncheck 2101 on\nclick 2097\ntype 2452 Staple and punch\nok\n' |
  "$build/bin/qorvhost" --root "$finishing" properties "$printer" --script - >/dev/null
for page in $document_pages; do
  if [ "$page" = 1004 ]; then
    printf 'select 2095 Staple and punch\ncancel\n' |
      "$build/bin/qorvhost" --root "$finishing" properties "$printer" --page "$page" \
        --script - --shot "$out/document-$page.png" >/dev/null
    continue
  fi
  echo cancel | host properties "$printer" --page "$page" --script - \
    --shot "$out/document-$page.png" >/dev/null
done
for page in $device_pages; do
  echo cancel | host --admin properties "$printer" --device --page "$page" --script - \
    --shot "$out/device-$page.png" >/dev/null
done
# The pages of the user's own quality set, in the sheet its Settings button opens on the
# quality page.
for page in 1021 1038 4010 1029; do
  printf 'page 1006\ncheck 2133 on\nkey 2134 down\nclick 2136\npage %s\nshot %s\ncancel\ncancel\n' \
    "$page" "$out/quality-$page.png" | host properties "$printer" --script - >/dev/null
done
# Every dialog, drawn from its template; then each dialog a control opens is shot again as the
# user meets it, opened from that control on a live sheet, its fields showing the printer's
# values. A line: the dialog, the sheet (document or device), the steps that open it and how
# many windows are open then (the dialogs and the sheet), each closed with Cancel. The sheet
# "defaults" is the printing preferences opened as the user's defaults, as the printers folder
# opens them. The copy protection is shot switched on with a text typed, as a user who sets it
# up sees it: switched off, its printed and copied pictures are alike.
QORV_SCREENSHOTS="$out" "$build/bin/test_pages" --gtest_filter='TemplatesTest.*' >/dev/null
quality='page 1006;check 2133 on;key 2134 down;click 2136'
while IFS='|' read -r dialog sheet steps open; do
  args=()
  admin=()
  [ "$sheet" = device ] && args=(--device) && admin=(--admin)
  [ "$sheet" = defaults ] && args=(--defaults)
  {
    tr ';' '\n' <<<"$steps"
    echo "shot $out/dialog-$dialog.png"
    for _ in $(seq "$open"); do echo cancel; done
  } | host "${admin[@]}" properties "$printer" "${args[@]}" --script - >/dev/null
done <<EOF2
1007|document|page 1001;click 2002|2
1009|device|page 4019;click 2991|2
1014|document|page 1010;click 2155|2
1016|document|page 1010;click 2157|2
1013|document|page 1010;click 2158;click 2366|3
4022|document|page 1010;click 3009|2
1017|document|page 1010;click 2158|2
1019|document|page 1001;click 2033|2
1020|document|page 1006;click 2137|2
1022|document|page 1003;click 2091|2
1024|document|page 1003;click 2104|2
1023|document|page 1003;click 2092|2
1030|document|page 1002;click 2072;click 2814|3
1032|document|page 1002;click 2038|2
1037|document|page 1003;click 2407|2
1031|document|page 1002;click 2074|2
1040|document|page 1010;click 2154|2
1042|document|page 1002;click 2072|2
1043|document|page 1002;click 2072;click 2725|3
1044|document|page 1002;click 2072;click 2727|3
4002|document|page 1005;click 2113|2
4001|document|page 1001;click 2002;click 2142|3
4003|document|page 1003;click 2092;click 2342|3
4008|document|page 1003;click 2407;click 2582|3
1041|document|select 2017 Custom size|2
4024|document|page 1006;check 2405 on;select 3027 Custom|2
1033|document|$quality;type 2281 Posters;ok|3
4004|document|$quality;page 1029;click 2821|3
4011|document|$quality;page 4010;click 2827|3
4012|document|$quality;page 4010;click 2827;type 2823 Proofing;type 2825 C:\\icc\\proof.qcm;ok;click 2829|3
4013|document|page 1010;click 2835|2
4014|document|page 1002;click 2072;click 2869|3
4015|document|page 1010;click 2886|2
4017|document|page 1003;check 2928 on;click 2929;type 2946 COPY;check 2961 on|2
4025|document|page 4023;click 3045|2
4026|document|page 1010;click 2153|2
4027|document|page 1001;click 3016|2
4031|device|page 4019;click 3140|2
4033|device|page 1011;click 3206;wait 1|2
4034|document|page 1004;click 3213|2
1018|document|page 1002;check 2069 on;select 2070 Height and width|2
1025|device|page 1011;click 2706|2
1027|device|page 1008;click 2371|2
1028|device|page 1008;click 2371;type 2375 1234;ok|2
1034|document|select 2032 Remote print|2
1035|document|select 2032 Remote print;click 2487;type 2494 Head office;type 2489 0123456789|3
4032|device|page 4019;click 3140;click 3157|3
1065|defaults|click 3016;rightdouble 3085 ctrl shift|3
EOF2
ls "$out" | wc -l | xargs echo "pictures in $out:"
