#!/usr/bin/env bash
# Builds the two state fuzzers with clang in one build (coverage and
# AddressSanitizer over the plug-in, its VST3 bundle and the framework) and
# runs each from its seed corpus for a bounded time:
#   zev4_fuzz_state            the plug-in's state reader (tests/fuzz/corpus)
#   zev4_fuzz_component_state  the bundle's IComponent::setState, JUCE's VST3
#                              wrapper included (tests/fuzz/corpus-component)
#
#   scripts/fuzz-state.sh SECONDS [BUILD_DIR]
#
# SECONDS is the time of each fuzzer. Inputs that fail are written to
# BUILD_DIR/fuzz-artifacts/<fuzzer>/; the exit status is non-zero when either
# fuzzer found one. New interesting inputs go to BUILD_DIR/fuzz-corpus/<fuzzer>/,
# never into the committed seeds. JOBS limits the build's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:?usage: scripts/fuzz-state.sh SECONDS [BUILD_DIR]}"
dir="${2:-build-fuzz}"

mkdir -p "$dir"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DZEV4_SANITIZE=address,fuzzer-no-link -DZEV4_BUILD_FUZZ=ON -DZEV4_BUILD_BENCH=OFF \
      > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; exit 1; }
cmake --build "$dir" --parallel "${JOBS:-$(nproc)}" --target zev4_fuzz_state zev4_fuzz_component_state

# The component fuzzer knows the plug-in's tokens and the wrapper's trailer.
cat tests/fuzz/state.dict tests/fuzz/trailer.dict > "$dir/component_state.dict"

# fuzz NAME SEEDS DICTIONARY
fuzz() {
    local name="$1" seeds="$2" dict="$3"
    mkdir -p "$dir/fuzz-corpus/$name" "$dir/fuzz-artifacts/$name"
    echo "== $name for $seconds s"
    ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}" \
        "$dir/tests/fuzz/$name" "$dir/fuzz-corpus/$name" "$seeds" \
            -dict="$dict" \
            -max_total_time="$seconds" \
            -max_len=65536 \
            -timeout=20 \
            -rss_limit_mb=4096 \
            -artifact_prefix="$dir/fuzz-artifacts/$name/" \
            -print_final_stats=1
}

status=0
fuzz zev4_fuzz_state tests/fuzz/corpus tests/fuzz/state.dict || status=1
fuzz zev4_fuzz_component_state tests/fuzz/corpus-component "$dir/component_state.dict" || status=1
exit "$status"
