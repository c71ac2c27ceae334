#!/usr/bin/env bash
# Builds the state fuzzer with clang (coverage and AddressSanitizer over the
# plug-in and the framework) and runs it from the seed corpus for a bounded time.
#   scripts/fuzz-state.sh SECONDS [BUILD_DIR]
# Inputs that fail are written to BUILD_DIR/fuzz-artifacts/; the exit status is
# non-zero when one was found. New interesting inputs go to BUILD_DIR/fuzz-corpus/,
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
cmake --build "$dir" --parallel "${JOBS:-$(nproc)}" --target zev4_fuzz_state

mkdir -p "$dir/fuzz-corpus" "$dir/fuzz-artifacts"
ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}" \
    "$dir/tests/fuzz/zev4_fuzz_state" "$dir/fuzz-corpus" tests/fuzz/corpus \
        -dict=tests/fuzz/state.dict \
        -max_total_time="$seconds" \
        -max_len=65536 \
        -timeout=20 \
        -rss_limit_mb=4096 \
        -artifact_prefix="$dir/fuzz-artifacts/" \
        -print_final_stats=1
