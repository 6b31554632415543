#!/usr/bin/env bash
# Lays out a program folder: the program, dbftool and the installation settings beside them.
# Existing data and settings in the folder are never overwritten.
set -euo pipefail
dest="$1"
mkdir -p "$dest"
cp -f build/norvel "$dest/"
[ -f build/dbftool ] && cp -f build/dbftool "$dest/"
if [ ! -f "$dest/norvel.ini" ]; then
  cp resources/norvel.ini "$dest/norvel.ini"
fi
# The help document beside the program, where the help viewer looks for it.
mkdir -p "$dest/ayuda"
cp -rf resources/ayuda/. "$dest/ayuda/"
