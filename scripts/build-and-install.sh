#!/usr/bin/env bash
# Builds the Pelna VST3 module in Release and installs it into ~/.vst3, where Linux VST3 hosts look.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/install-build-deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
cmake --build "$build" --target Pelna_VST3 -j "$jobs"

bundle="$build/plugin/Pelna_artefacts/Release/VST3/Pelna.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Pelna.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Pelna.vst3"
