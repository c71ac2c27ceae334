#!/usr/bin/env bash
# Sets up, builds and runs every test (the editor tests on a headless X server).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh build

# Tests open the editor, which keeps user presets under the home folder's
# .config (JUCE 7 on Linux reads $HOME, not $XDG_CONFIG_HOME): never let them
# near a real user's files.
test_home="$(mktemp -d)"
trap 'rm -rf "$test_home"' EXIT
export HOME="$test_home" XDG_CONFIG_HOME="$test_home/.config"

cd build
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --parallel "$(nproc)" --timeout 900
