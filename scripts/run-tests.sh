#!/usr/bin/env bash
# Builds Pelna with its tests and runs every test through CTest; exits non-zero on any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/install-build-deps.sh" --tests

build="$root/build/tests"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPELNA_BUILD_TESTS=ON -DPELNA_BUILD_BENCHMARKS=ON "${launcher[@]}"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
