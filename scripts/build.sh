#!/usr/bin/env bash
# Configures and builds the project: scripts/build.sh [BUILD_DIR] [extra cmake arguments...]
# (RelWithDebInfo unless the arguments say -DCMAKE_BUILD_TYPE=...)
set -euo pipefail
cd "$(dirname "$0")/.."

dir="${1:-build}"
shift || true

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" --parallel "$(nproc)"
