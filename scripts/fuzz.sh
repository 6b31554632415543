#!/usr/bin/env bash
# Builds the store's fuzz target with clang and libFuzzer (with AddressSanitizer) and runs it for
# the given number of seconds over fuzz/corpus. Exit 77 when clang cannot build it here.
#   scripts/fuzz.sh [seconds] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
out="${2:-build/fuzz-clang}"
command -v clang++ >/dev/null || { echo "clang++ no está instalado: se omite"; exit 77; }
mkdir -p "$out/obj" "$out/corpus"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -I.)
objs=()
for src in store/*.cpp fuzz/store_fuzz_target.cpp; do
  obj="$out/obj/$(basename "$src" .cpp).o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find store -name '*.h' -newer "$obj" | head -1)" ]; then
    clang++ "${flags[@]}" -DSTORE_LIBFUZZER -c "$src" -o "$obj" &
  fi
  objs+=("$obj")
done
wait
clang++ -fsanitize=fuzzer,address,undefined "${objs[@]}" -o "$out/store-fuzz" || exit 77
cp -n fuzz/corpus/* "$out/corpus/" 2>/dev/null || true
"$out/store-fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
  "$out/corpus" 2>&1 | tail -n 25
