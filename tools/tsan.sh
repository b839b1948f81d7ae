#!/usr/bin/env bash
# ThreadSanitizer run of the threaded tests: builds the tree with clang and
# LLVM's OpenMP runtime into build-tsan/ and runs every test whose suite name
# ends in "Threads" (the convention for tests that run loops on several
# threads).  GCC's libgomp is not instrumented and would give false reports,
# hence clang; reports from uninstrumented system libraries are ignored.
#
#   tools/tsan.sh [ctest regex, default Threads\.]
set -euo pipefail
cd "$(dirname "$0")/.."
b=build-tsan
regex=${1:-'Threads\.'}
CC=clang CXX=clang++ cmake -S . -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKARVO_TSAN=ON -DKARVO_BENCH=OFF > /dev/null
ninja -C "$b" -j"$(nproc)"
TSAN_OPTIONS=${TSAN_OPTIONS:-ignore_noninstrumented_modules=1:halt_on_error=1:second_deadlock_stack=1} \
  ctest --test-dir "$b" -j"$(nproc)" --output-on-failure -R "$regex"
