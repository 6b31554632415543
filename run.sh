#!/usr/bin/env bash
# Instala lo que falte, compila y abre el programa en su carpeta (./instalacion o la indicada).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
dest="${1:-./instalacion}"
bash scripts/layout.sh "$dest"
cd "$dest"
exec ./norvel
