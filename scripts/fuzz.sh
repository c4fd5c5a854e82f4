#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on a copy of its seed corpus for a
# bounded time (VELMORA_FUZZ_SECONDS, 20 by default; 0 skips). A crash fails the script and
# leaves the input that caused it in <build>/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${VELMORA_FUZZ_SECONDS:-20}
if [ "$seconds" = 0 ]; then exit 0; fi
builddir=${VELMORA_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$builddir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$builddir" --target fuzz_all
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  work="$builddir/corpus/$name"
  mkdir -p "$work" "$builddir/artifacts"
  cp -n "$seeds"* "$work"/ 2>/dev/null || true
  log="$builddir/fuzz-$name.log"
  echo "fuzz_$name: ${seconds}s"
  if ! "$builddir/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$builddir/artifacts/$name-" "$work" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "fuzz_$name found a fault; its input is in $builddir/artifacts/"
    exit 1
  fi
  tail -n 1 "$log"
done
