#!/usr/bin/env bash
# Builds everything and runs every test: the normal build in build/, then libkyr again with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup

jobs=$(nproc)
cmake -S . -B build -G Ninja -DKYR_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKYR_WERROR=ON \
  -DKYR_SANITIZE=ON -DKYR_BUILD_PLAYER=OFF
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# Fuzz stage: the libFuzzer targets (clang, ASan + UBSan), each run for a bounded time.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKYR_FUZZ=ON -DKYR_BUILD_PLAYER=OFF
cmake --build build-fuzz -j "$jobs" --target kyr_fuzzers
libkyr/fuzz/run_fuzzers.sh build-fuzz 20
