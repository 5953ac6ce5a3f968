#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing Pelna needs. Run as root.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    juce-modules-source libmysofa-dev
)

if [[ "${1:-}" == "--tests" ]]; then
    packages+=(libgtest-dev libbenchmark-dev xvfb xauth clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if (( ${#missing[@]} > 0 )); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
