#!/usr/bin/env bash
# fuzz/run-fuzz.sh TARGET SECONDS [LIBFUZZER OPTION...]
#   TARGET: decode, number_text or csv_line. Builds the fuzz targets with clang in
#   build-fuzz/ when needed, then fuzzes for SECONDS from the seed corpus.
#   New inputs go to build-fuzz/corpus/TARGET (the seeds in fuzz/corpus stay
#   as they are), crashes to build-fuzz/artifacts/TARGET/.
#   A crash reproduces with: build-fuzz/bin/fuzz_TARGET FILE
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  echo "usage: $0 decode|number_text|csv_line SECONDS [LIBFUZZER OPTION...]" >&2
  exit 2
fi
target=${1#fuzz_}
seconds=$2
shift 2
case "$target" in
  decode|number_text|csv_line) ;;
  *) echo "$0: unknown target $target (decode, number_text or csv_line)" >&2; exit 2 ;;
esac

build=build-fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQALIX_FUZZ=ON > "$build.configure.log" 2>&1 \
    || { cat "$build.configure.log"; exit 1; }
fi
cmake --build "$build" -j"$(nproc)" --target "fuzz_$target"

mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
exec "$build/bin/fuzz_$target" "$build/corpus/$target" "fuzz/corpus/$target" \
  -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" "$@"
