#!/usr/bin/env bash
# Sets up, builds, installs the bundle into ~/.vst3 and runs audio through the
# installed copy in the project's VST3 host.
#   scripts/demo.sh [INPUT.wav] [OUTPUT.wav]
# Without an input it processes a generated demo signal.
set -euo pipefail
cd "$(dirname "$0")/.."

input="${1:-}"
output="${2:-zev4-demo-out.wav}"

scripts/setup.sh
scripts/build.sh build

bundle_name="Brimlex ZEV-4.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/$bundle_name"
cp -r "build/Zev4_artefacts/RelWithDebInfo/VST3/$bundle_name" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/$bundle_name"

args=("$HOME/.vst3/$bundle_name" --out "$output" --set xav_low_boost=5 --set xav_high_boost=4 --set drive=0.3)
if [ -n "$input" ]; then args+=(--in "$input"); fi

# The host brings up JUCE's GUI layer, which wants an X display.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a build/tools/vst3host/zev4-host "${args[@]}"
else
    exec build/tools/vst3host/zev4-host "${args[@]}"
fi
