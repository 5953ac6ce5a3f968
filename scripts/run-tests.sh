#!/usr/bin/env bash
# Builds Pelna with its tests and runs every test through CTest, then fuzzes the state restore
# for about a minute; exits non-zero on any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/install-build-deps.sh" --tests

build="$root/build/tests"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPELNA_BUILD_TESTS=ON -DPELNA_BUILD_BENCHMARKS=ON "${launcher[@]}"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# The fuzzer needs clang with libFuzzer and sanitizers in every library, so it has a tree of
# its own. It starts from a copy of the committed seed corpus, so nothing is written into the
# repository; a finding is written to the scratch folder and fails this script.
fuzz_build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELNA_BUILD_FUZZER=ON -DPELNA_BUILD_PLUGIN=OFF -DPELNA_SANITIZERS=address,undefined "${launcher[@]}"
cmake --build "$fuzz_build" --target pelna_state_fuzzer -j "$jobs"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/corpus"
cp "$root"/fuzz/corpus/* "$scratch/corpus/"
(cd "$scratch" && "$fuzz_build/fuzz/pelna_state_fuzzer" -max_total_time=60 -print_final_stats=1 corpus)
