#!/usr/bin/env bash
# Installs what Vesperine needs, builds it (Release, into build/) and starts it.
# Arguments go to the program: --fresh, --sources, --projector <mini|window|full>, --screenshot <path>.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target vesperine
exec build/vesperine "$@"
