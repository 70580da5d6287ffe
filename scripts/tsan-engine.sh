#!/usr/bin/env bash
# Runs the engine's tests under ThreadSanitizer: engine operations, snapshots and frame reads
# from one thread against the running compositor thread. Its own build folder, build-tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tsan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESPERINE_UI=OFF -DVESPERINE_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" --target test_engine -j "$(nproc)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$build/tests/test_engine" --gtest_filter="Compositor*:LoopFixture*:FramePool*:RenderPrep*:PictureCache*"
