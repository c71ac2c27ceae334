#!/usr/bin/env bash
# Builds and runs the benchmarks: scripts/bench.sh [google-benchmark flags...]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh build > /dev/null

export XDG_CONFIG_HOME="$(mktemp -d)"
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/zev4_bench "$@"
