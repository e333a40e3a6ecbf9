#!/usr/bin/env bash
# The main job: set up, build, write the demo input and render it through the plug-in's
# processor. Prints where the files are.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh --target corvane-render
render=build/tools/corvane-render
out=build/demo
mkdir -p "$out"
"$render" --make-demo-input "$out/demo-input.wav"
echo "== Binaural (default settings)"
"$render" --tail 4 "$out/demo-input.wav" "$out/demo-binaural.wav"
echo "== Binaural, measured HRTFs (profile 5, Studio Ref)"
"$render" --tail 4 --hrtf-profile 5 "$out/demo-input.wav" "$out/demo-binaural-hrtf.wav"
for preset in "Orbit Dance" "Tape Echo" "Shimmer"; do
    echo "== Preset \"$preset\" (binaural, profile 1)"
    "$render" --tail 4 --preset "$preset" --hrtf-profile 1 "$out/demo-input.wav" "$out/demo-preset-${preset// /-}.wav"
done
echo "== Stereo (Equal Power)"
"$render" --tail 4 --output-format "Stereo" --algorithm 7 "$out/demo-input.wav" "$out/demo-stereo.wav"
echo "== 7.1.4 Atmos (VBAP)"
"$render" --tail 4 --output-format "7.1.4 Atmos" --algorithm 5 "$out/demo-input.wav" "$out/demo-7.1.4.wav"
echo "== 3rd Order Ambi"
"$render" --tail 4 --output-format "3rd Order Ambi" "$out/demo-input.wav" "$out/demo-hoa3.wav"
echo
echo "Demo input:  $PWD/$out/demo-input.wav"
echo "Renders:     $PWD/$out/demo-*.wav"
