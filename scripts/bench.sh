#!/usr/bin/env bash
# Builds and runs the benchmarks: scripts/bench.sh [google-benchmark flags...]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh build > /dev/null

# Tests open the editor, which keeps user presets under the home folder's
# .config (JUCE 7 on Linux reads $HOME, not $XDG_CONFIG_HOME): never let them
# near a real user's files.
test_home="$(mktemp -d)"
trap 'rm -rf "$test_home"' EXIT
export HOME="$test_home" XDG_CONFIG_HOME="$test_home/.config"
xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/zev4_bench "$@"
