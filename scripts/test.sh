#!/usr/bin/env bash
# Sets up, builds and runs every test (the editor tests on a headless X server).
#   scripts/test.sh [BUILD_TYPE]
# BUILD_TYPE is RelWithDebInfo (the default, in build/), Release (JUCE then
# optimises at link time) or Debug, each in a folder of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

build_type="${1:-RelWithDebInfo}"
case "$build_type" in
    RelWithDebInfo) dir=build ;;
    Release|Debug)  dir="build-${build_type,,}" ;;
    *) echo "usage: scripts/test.sh [RelWithDebInfo|Release|Debug]" >&2; exit 2 ;;
esac

scripts/setup.sh
# The benchmarks are built with the default type only: the tests do not need them.
extra=()
if [ "$build_type" != RelWithDebInfo ]; then extra+=(-DZEV4_BUILD_BENCH=OFF); fi
scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE="$build_type" "${extra[@]}"

# Tests open the editor, which keeps user presets under the home folder's
# .config (JUCE 7 on Linux reads $HOME, not $XDG_CONFIG_HOME): never let them
# near a real user's files.
test_home="$(mktemp -d)"
trap 'rm -rf "$test_home"' EXIT
export HOME="$test_home" XDG_CONFIG_HOME="$test_home/.config"

# Xvfb resets itself whenever its last client leaves, and turns away whoever
# connects meanwhile: with -noreset a test starting as another ends always
# finds the server up (JUCE opens its own connection once, and gives up).
cd "$dir"
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --output-on-failure --parallel "$(nproc)" --timeout 900
