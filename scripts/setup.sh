#!/usr/bin/env bash
# Installs, by Debian package name, everything a new Debian 12 machine lacks to
# build and test the plug-in. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
    juce-modules-source     # JUCE 7 modules and its CMake package
    g++ cmake ninja-build ccache pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libx11-dev libxtst-dev  # tests drive a real editor window with synthesised clicks
    xvfb xauth              # a headless X server for the editor tests
    clang libclang-rt-14-dev  # the state fuzzer (libFuzzer)
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
