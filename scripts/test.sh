#!/usr/bin/env bash
# Sets up, builds (with sanitizers, warnings as errors) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-style.sh format
builddir=${VELMORA_TEST_BUILD:-build-test}
cmake -S . -B "$builddir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON \
  -DVELMORA_WERROR=ON -DVELMORA_TESTS=ON >/dev/null
cmake --build "$builddir"
# Static checks: a finding fails the run like a failing test.
bash scripts/check-style.sh tidy "$builddir"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The readers of outside input under libFuzzer, briefly: a crash fails the run.
bash scripts/fuzz.sh
cd "$builddir"
ctest --output-on-failure -j "$(nproc)" "$@"
