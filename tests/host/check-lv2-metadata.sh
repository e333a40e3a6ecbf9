#!/usr/bin/env bash
# Checks the built LV2 bundle's description with the LV2 reference tools: lv2_validate finds no
# error, and lv2info (lilv, as hosts read it) sees a delay plug-in by its author with its 70
# factory presets, choice scale points in port units and the start values as defaults.
# Exits 77 (skipped) when the tools are not installed.
set -euo pipefail
bundle="$1"
uri="$2"
for tool in lv2_validate sord_validate lv2info; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Only this bundle and the LV2 vocabulary bundles are visible.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$bundle" "$work/"
export LV2_PATH="$work:/usr/lib/lv2"
ttl=("$work/$(basename "$bundle")"/*.ttl)

validation="$(lv2_validate "${ttl[@]}" 2>&1 || true)"
if grep -q "error:" <<<"$validation"; then
    grep -A4 "error:" <<<"$validation" >&2
    fail "lv2_validate reports errors"
fi
grep -q "Found 0 errors" <<<"$validation" || fail "lv2_validate did not finish: $(tail -n 1 <<<"$validation")"

info="$(lv2info "$uri" 2>&1)"
grep -Eq "^\s+Class:\s+(Delay|Spatial)" <<<"$info" || fail "class is not delay or spatial: $(grep Class: <<<"$info" | head -n 1)"
grep -Eq "^\s+Author:\s+Corvane$" <<<"$info" || fail "no author name"
if grep -Eq "Author (Email|Homepage)" <<<"$info"; then
    fail "author addresses the project does not own: $(grep -E 'Author (Email|Homepage)' <<<"$info")"
fi

presets="$(sed -n '/^\s*Presets:/,/^\s*$/p' <<<"$info" | sed 's/^\s*Presets:\s*//; s/^\s*//' | grep -v '^$' || true)"
[ "$(wc -l <<<"$presets")" -eq 70 ] || fail "$(wc -l <<<"$presets") presets instead of 70"
grep -q "^Classic Delays / Quad Ping-Pong$" <<<"$presets" || fail "no \"Classic Delays / Quad Ping-Pong\" preset"
if grep -v " / " <<<"$presets" | grep -q .; then
    fail "presets without a category: $(grep -v ' / ' <<<"$presets" | head -n 3)"
fi

# A choice's scale points carry the values its parameter takes ("Circle" is shape 2 of 0..13),
# a switch is a boolean, and an azimuth's default is where the object starts.
dsp="$work/$(basename "$bundle")/dsp.ttl"
block() { awk -v subject="plug:$1" '$0 == subject { on = 1 } on { print } on && /\.$/ { exit }' "$dsp"; }
block object1_trajectoryShape | tr -d '\n\t' | grep -q 'rdfs:label "Circle" ;rdf:value 2' \
    || fail "the \"Circle\" scale point is not shape 2"
block object1_trajectoryShape | grep -q "rdfs:range atom:Int" || fail "a choice is no integer"
block filterEnabled | grep -q "rdfs:range atom:Bool" || fail "\"Filter On\" is no switch"
block object1_azimuth | grep -q "lv2:default -45.0" || fail "object 1's azimuth default is not -45"
block filterLP | grep -q "units:unit units:hz" || fail "the low-pass frequency has no unit"
echo "LV2 metadata: lv2_validate clean, $(grep -c . <<<"$presets") presets, class and author as expected"
