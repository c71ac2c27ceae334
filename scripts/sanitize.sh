#!/usr/bin/env bash
# Builds the engine tests with AddressSanitizer + UndefinedBehaviorSanitizer and
# with ThreadSanitizer, and runs them. Each build compiles JUCE once more.
#   scripts/sanitize.sh [address|thread|all]
set -euo pipefail
cd "$(dirname "$0")/.."

which="${1:-all}"
scripts/setup.sh

# Tests open the editor, which keeps user presets under the home folder's
# .config (JUCE 7 on Linux reads $HOME, not $XDG_CONFIG_HOME): never let them
# near a real user's files.
test_home="$(mktemp -d)"
trap 'rm -rf "$test_home"' EXIT


build_engine_tests() {
    local dir="$1" sanitizers="$2"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV4_SANITIZE="$sanitizers" \
          -DZEV4_BUILD_BENCH=OFF > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
    cmake --build "$dir" --parallel "$(nproc)" --target engine_tests
}

# -noreset: see scripts/test.sh.
run() { HOME="$test_home" XDG_CONFIG_HOME="$test_home/.config" xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$@"; }

if [ "$which" = all ] || [ "$which" = address ]; then
    build_engine_tests build-asan address,undefined
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        run build-asan/tests/engine_tests
fi

if [ "$which" = all ] || [ "$which" = thread ]; then
    build_engine_tests build-tsan thread
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        run build-tsan/tests/engine_tests --gtest_filter='ResponseDisplay.*:Stress*'
fi
