#!/usr/bin/env bash
# Writes a PNG picture of every page of both property sheets of a QK7700 (the printing
# preferences and the printer properties, as `qorvhost properties --shot` draws them), of the
# pages of the sheet of the user's own quality set, and of every dialog of the user-interface
# resource library (its template laid out by the window system stand-in) into
# docs/screenshots/, or the folder given. Uses the build in build/dev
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
trap 'rm -rf "$root"' EXIT
host() { "$build/bin/qorvhost" --root "$root" "$@"; }
host --admin install QK7700 >/dev/null
printer="ZOPRA QK7700 QORV"
# The finisher with its punch unit installed, so that the finishing page shows all it offers.
host --admin set "$printer" KMD_rdmOutputOptionTypeFin2000=True \
  KMD_rdmOutputOptionTypePunch=True >/dev/null
# The pages of each sheet, in their order; the finishing page with stapling and punching on.
document_pages="1001 1002 1003 1004 1005 1006 1010 4023"
device_pages="1011 1008 1015 4019"
for page in $document_pages; do
  steps=cancel
  [ "$page" = 1004 ] && steps=$'check 2099 on\ncheck 2101 on\ncancel'
  echo "$steps" | host properties "$printer" --page "$page" --script - \
    --shot "$out/document-$page.png" >/dev/null
done
for page in $device_pages; do
  echo cancel | host properties "$printer" --device --page "$page" --script - \
    --shot "$out/device-$page.png" >/dev/null
done
# The pages of the user's own quality set, in the sheet its Settings button opens on the
# quality page.
for page in 1021 1038 4010 1029; do
  printf 'page 1006\ncheck 2133 on\nkey 2134 down\nclick 2136\npage %s\nshot %s\ncancel\ncancel\n' \
    "$page" "$out/quality-$page.png" | host properties "$printer" --script - >/dev/null
done
# Every dialog, drawn from its template.
QORV_SCREENSHOTS="$out" "$build/bin/test_pages" --gtest_filter='TemplatesTest.*' >/dev/null
ls "$out" | wc -l | xargs echo "pictures in $out:"
