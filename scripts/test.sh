#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test, then runs the core
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test

jobs=$(nproc)
ctest_jobs=$(( jobs > 1 ? jobs : 2 ))

echo "== Build (Release) and all tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$ctest_jobs" --timeout 600

echo "== Core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESPERINE_SANITIZE=ON \
  -DVESPERINE_UI=OFF -DVESPERINE_BENCH=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$ctest_jobs" --timeout 900 -LE no_sanitize
echo "== Engine operations against the compositor thread under ThreadSanitizer"
scripts/tsan-engine.sh build-tsan

echo "== All tests passed"
