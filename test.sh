#!/usr/bin/env bash
# Builds everything and runs every test: the normal build in build/, then everything again with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/, then the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup

jobs=$(nproc)
cmake -S . -B build -G Ninja -DKYR_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# Sanitizer stage: libkyr, VeVU and the player with ASan and UBSan. Leaks inside system
# libraries (Qt's offscreen platform, D-Bus, libmpv) are listed in scripts/lsan.supp; tests on an
# X server run without the leak check (kyr_x_server_tests in CMakeLists.txt). Allocations
# are unwound by frame pointers (the default, fast): unwinding through the libraries' own
# tables makes the Mesa and engine tests several times slower and the OpenGL ones time out.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKYR_WERROR=ON -DKYR_SANITIZE=ON \
  -DKYR_BUILD_PLAYER=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# Fuzz stage: the libFuzzer targets (clang, ASan + UBSan), each run for a bounded time.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKYR_FUZZ=ON -DKYR_BUILD_PLAYER=OFF
cmake --build build-fuzz -j "$jobs" --target kyr_fuzzers
libkyr/fuzz/run_fuzzers.sh build-fuzz 20
