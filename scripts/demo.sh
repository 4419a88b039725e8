#!/usr/bin/env bash
# What the main job shows, step by step. Usage: scripts/demo.sh QORVHOST [ROOT]
set -euo pipefail
host=$1
root=${2:-}
printer="ZOPRA QK7700 QORV"
export_file=$(mktemp --suffix=.rst)
trap 'rm -f "$export_file"' EXIT
step() {
    echo
    echo "== qorvhost $*"
    if [ -n "$root" ]; then "$host" --root "$root" "$@"; else "$host" "$@"; fi
}
step --help
step --admin install QK7700
step printers
step compile models/QK7700ZP.QDF
step options "$printer"
step --admin set "$printer" dmOrientation=DMORIENT_LANDSCAPE rdmFuncSelectNup=True \
    rdmNUPType=RDMNUP_4UP_RD_LAND
step devmode "$printer"
step export "$printer" "$export_file"
step --admin import "$printer" "$export_file"
step status examples/status-reply.txt

# A page comes out: the test page printed through the graphics library, as vector records and
# as halftoned mono bands, each job drawn back from its records as a PNG in build/demo. The
# jobs are portrait and one page a sheet, whatever the settings changed above say.
demo=build/demo
mkdir -p "$demo"
page=(--set dmOrientation=DMORIENT_PORTRAIT --set rdmFuncSelectNup=False --set rdmNUPType=RDMNUP_OFF)
step print "$printer" examples/test-page.pdf -o "$demo/test-page.qorv" "${page[@]}"
step print "$printer" examples/test-page.pdf -o "$demo/test-page-mono.qorv" "${page[@]}" \
    --set rdmImagePrint=1 --set dmColor=DMCOLOR_MONOCHROME --set rdmColorProcess=1
for job in test-page test-page-mono; do
    mkdir -p "$demo/$job"
    echo
    echo "== qorvhost decode $demo/$job.qorv --png $demo/$job > $demo/$job.txt"
    "$host" decode "$demo/$job.qorv" --png "$demo/$job" >"$demo/$job.txt"
    echo "$(wc -l <"$demo/$job.txt") lines of records in $demo/$job.txt; pages drawn:" \
        "$(ls "$demo/$job"/*.png)"
done
