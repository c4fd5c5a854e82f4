#!/usr/bin/env bash
# Style gates: every C++ file as .clang-format wants it, and clang-tidy's bug-prone and
# performance checks (.clang-tidy) clean over the programs' sources.
#   scripts/check-style.sh format          formatting only (fast, needs no build)
#   scripts/check-style.sh tidy BUILDDIR   clang-tidy with BUILDDIR's compile_commands.json
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-format}
case "$what" in
format)
  git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror
  echo "format: clean"
  ;;
tidy)
  builddir=${2:-build-test}
  # Program sources only: tests, benchmarks and fuzz targets use their frameworks' macros.
  git ls-files -z '*.cpp' | grep -zv -E '^(tests|bench|fuzz|cmake)/' |
    xargs -0 -r -P "$(nproc)" -n 4 clang-tidy -p "$builddir" --quiet
  echo "clang-tidy: clean"
  ;;
*)
  echo "usage: $0 format | tidy [BUILDDIR]" >&2
  exit 2
  ;;
esac
