#!/usr/bin/env bash
# What the main job shows, step by step. Usage: scripts/demo.sh QORVHOST ROOT
set -euo pipefail
host=$1
root=$2
step() { echo; echo "== qorvhost $*"; "$host" --root "$root" "$@"; }
step --help
step install QK7700
step printers
step options "ZOPRA QK7700 QORV"
step devmode "ZOPRA QK7700 QORV"
