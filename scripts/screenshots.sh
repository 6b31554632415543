#!/usr/bin/env bash
# Pictures of the main screens (backdrop, splash, login, main menu active and shaded, users) as a
# real X display draws them: runs the screenshot test under Xvfb at 1366x768 and leaves the PNG
# files in the folder given (./capturas by default).
set -euo pipefail
cd "$(dirname "$0")/.."
dest="$(realpath -m "${1:-capturas}")"
build="${BUILD:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target startup_capturas_qtest -j"$(nproc)"
mkdir -p "$dest"
CAPTURAS_DIR="$dest" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1366x768x24" "$build/tests/startup_capturas_qtest"
ls -1 "$dest"/*.png
