#!/usr/bin/env bash
# Builds Pelna with its tests and runs every test; exits non-zero on any failure.
#   1. Release build of the module, the tests and the benchmarks; every test through CTest.
#   2. The unit tests and the built module's tests again under AddressSanitizer and
#      UndefinedBehaviorSanitizer (the module and its VST3 wrapper instrumented too).
#   3. The table cache's concurrency tests under ThreadSanitizer.
#   4. About a minute of fuzzing the state restore, from the committed seed corpus.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/install-build-deps.sh" --tests

stage()
{
    echo
    echo "=== $* ($(date -u +%H:%M:%S))"
}

configure()
{
    local build="$1"
    shift
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@"
}

stage "Release build and every test"
release="$root/build/tests"
configure "$release" -DPELNA_BUILD_TESTS=ON -DPELNA_BUILD_BENCHMARKS=ON
cmake --build "$release" -j "$jobs"
ctest --test-dir "$release" --output-on-failure -j "$jobs"

stage "Unit and module tests under AddressSanitizer and UndefinedBehaviorSanitizer"
asan="$root/build/asan"
configure "$asan" -DPELNA_BUILD_TESTS=ON -DPELNA_BUILD_PLUGIN=ON -DPELNA_SANITIZERS=address,undefined
cmake --build "$asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$asan" --output-on-failure -j "$jobs"

stage "Table cache concurrency under ThreadSanitizer"
tsan="$root/build/tsan"
configure "$tsan" -DPELNA_BUILD_TESTS=ON -DPELNA_BUILD_PLUGIN=OFF -DPELNA_SANITIZERS=thread
cmake --build "$tsan" -j "$jobs" --target pelna_engine_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    "$tsan/tests/pelna_engine_tests" --gtest_filter='TableCache*'

stage "Fuzzing the state restore"
# The fuzzer needs clang with libFuzzer, so it has a tree of its own. It starts from a copy of
# the committed seed corpus, so nothing is written into the repository; a finding is written
# to the scratch folder and fails this script.
fuzz="$root/build/fuzz"
CC=clang CXX=clang++ configure "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELNA_BUILD_FUZZER=ON -DPELNA_BUILD_PLUGIN=OFF -DPELNA_SANITIZERS=address,undefined
cmake --build "$fuzz" --target pelna_state_fuzzer -j "$jobs"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/corpus"
cp "$root"/fuzz/corpus/* "$scratch/corpus/"
(cd "$scratch" && "$fuzz/fuzz/pelna_state_fuzzer" -max_total_time=60 -print_final_stats=1 corpus)

stage "All test stages passed"
