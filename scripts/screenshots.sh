#!/usr/bin/env bash
# Writes a PNG picture of every page of both property sheets of a QK7700 (the printing
# preferences and the printer properties, as `qorvhost properties --shot` draws them) and of
# every dialog of the user-interface resource library (its template laid out by the window
# system stand-in) into docs/screenshots/, or the folder given. Uses the build in build/dev
# (or $BUILD), building what it needs there first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/dev}
out=${1:-docs/screenshots}
if [ ! -f "$build/build.ninja" ]; then
  echo "no build in $build: configure it first (see README.md)" >&2
  exit 1
fi
cmake --build "$build" -j4 --target qorvhost test_pages
mkdir -p "$out"
rm -f "$out"/*.png
out=$(cd "$out" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
host() { "$build/bin/qorvhost" --root "$root" "$@"; }
host --admin install QK7700 >/dev/null
printer="ZOPRA QK7700 QORV"
# The pages of each sheet, in their order.
document_pages="1001 1002 1003 1004 1005 1006 1010 4023"
device_pages="1011 1015 4019"
for page in $document_pages; do
  echo cancel | host properties "$printer" --page "$page" --script - --shot "$out/document-$page.png" >/dev/null
done
for page in $device_pages; do
  echo cancel | host properties "$printer" --device --page "$page" --script - \
    --shot "$out/device-$page.png" >/dev/null
done
# Every dialog, drawn from its template.
QORV_SCREENSHOTS="$out" "$build/bin/test_pages" --gtest_filter='TemplatesTest.*' >/dev/null
ls "$out" | wc -l | xargs echo "pictures in $out:"
