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
step install QK7700
step printers
step compile models/QK7700ZP.QDF
step options "$printer"
step set "$printer" dmOrientation=DMORIENT_LANDSCAPE rdmNUPType=RDMNUP_4UP_RD_LAND
step devmode "$printer"
step export "$printer" "$export_file"
step import "$printer" "$export_file"
step status examples/status-reply.txt
