#!/usr/bin/env bash
# Installs the built project as `cmake --install` does and checks what lands where: the
# system layout below a prefix (through DESTDIR, as the Debian package is staged), the
# per-user prefix ~/.local with the plug-ins in ~/.vst3 and ~/.lv2 followed by the uninstall
# target, and configured plug-in folders. Everything happens in a temporary folder, with a
# temporary HOME; the build's own install manifest is kept.
#
# usage: check-install.sh SOURCE_DIR BUILD_DIR PROJECT_VERSION VST3_BUNDLE LV2_BUNDLE
set -euo pipefail
source_dir=$1
build=$2
version=$3
vst3_bundle=$4
lv2_bundle=$5

tmp=$(mktemp -d "${TMPDIR:-/tmp}/corvane-install.XXXXXX")
manifest=$build/install_manifest.txt
if [ -f "$manifest" ]; then cp -p "$manifest" "$tmp/saved-manifest"; fi
cleanup() {
    if [ -f "$tmp/saved-manifest" ]; then mv "$tmp/saved-manifest" "$manifest"; else rm -f "$manifest"; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

files_below() { (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort); }

# --- The system layout: DESTDIR and a prefix. --------------------------------------------
stage=$tmp/stage
prefix=$tmp/usr
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
root=$stage$prefix
[ ! -e "$prefix" ] || fail "files installed outside DESTDIR: $(find "$prefix" -type f | head -3)"

{
    echo bin/corvane
    echo bin/corvane-render
    files_below "$lv2_bundle" | sed 's|^|lib/lv2/Corvane.lv2/|'
    files_below "$vst3_bundle" | sed 's|^|lib/vst3/Corvane.vst3/|'
    echo share/applications/corvane.desktop
    for f in CHANGELOG.md README.md docs/editor.png docs/fonts.md docs/hrtf-profiles.md licences/Apache-2.0.txt \
        licences/DM_Sans-OFL.txt licences/JetBrains_Mono-copyright.txt licences/MIT_KEMAR-copyright.txt \
        licences/Roboto-copyright.txt; do
        echo "share/doc/corvane/$f"
    done
    for size in 48 64 128 256; do echo "share/icons/hicolor/${size}x${size}/apps/corvane.png"; done
    echo share/icons/hicolor/scalable/apps/corvane.svg
    echo share/man/man1/corvane-render.1
    echo share/man/man1/corvane.1
} | LC_ALL=C sort >"$tmp/expected"
(cd "$stage" && find . -type f -printf '%P\n' | sed "s|^${prefix#/}/||" | LC_ALL=C sort) >"$tmp/installed"
diff -u "$tmp/expected" "$tmp/installed" >&2 || fail "installed files differ from the expected list (- expected, + installed)"

diff -r "$vst3_bundle" "$root/lib/vst3/Corvane.vst3" >&2 || fail "the VST3 bundle is not installed as built"
diff -r "$lv2_bundle" "$root/lib/lv2/Corvane.lv2" >&2 || fail "the LV2 bundle is not installed as built"
for program in corvane corvane-render; do
    [ -x "$root/bin/$program" ] || fail "bin/$program is not executable"
done

# One version everywhere: the tool, both manual pages, the LV2 description, the changelog.
[ "$("$root/bin/corvane-render" --version)" = "corvane-render $version" ] ||
    fail "corvane-render --version prints '$("$root/bin/corvane-render" --version)', not the project version $version"
grep -q "corvane-render $version" "$root/share/man/man1/corvane-render.1" || fail "corvane-render.1 lacks the version"
grep -q -- "--version" "$root/share/man/man1/corvane-render.1" || fail "corvane-render.1 lacks the options"
grep -q "\"Corvane $version\"" "$root/share/man/man1/corvane.1" || fail "corvane.1 lacks the version"
IFS=. read -r _ minor micro <<<"$version"
grep -q "lv2:minorVersion $minor ;" "$root/lib/lv2/Corvane.lv2/dsp.ttl" || fail "dsp.ttl lacks lv2:minorVersion $minor"
grep -q "lv2:microVersion $micro ;" "$root/lib/lv2/Corvane.lv2/dsp.ttl" || fail "dsp.ttl lacks lv2:microVersion $micro"
[ "$(grep -m1 '^## ' "$root/share/doc/corvane/CHANGELOG.md")" = "## $version" ] ||
    fail "CHANGELOG.md does not start with an entry for $version"

# The desktop entry is valid and names the installed program and icon.
desktop=$root/share/applications/corvane.desktop
desktop-file-validate "$desktop" >&2 || fail "corvane.desktop is not a valid desktop entry"
exec_name=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$root/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
[ "$(sed -n 's/^Icon=//p' "$desktop")" = corvane ] || fail "Icon is not corvane"
for size in 48 64 128 256; do
    png=$root/share/icons/hicolor/${size}x${size}/apps/corvane.png
    # Width and height: the first two big-endian words of the IHDR chunk.
    dimensions=$(od -An -j16 -N8 -tu1 "$png" | awk '{ print $1*2^24 + $2*2^16 + $3*2^8 + $4 "x" $5*2^24 + $6*2^16 + $7*2^8 + $8 }')
    [ "$dimensions" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dimensions"
done

# --- One user: the prefix ~/.local puts the plug-ins where hosts look, then uninstall. -----
home=$tmp/home
mkdir -p "$home"
HOME=$home cmake --install "$build" --prefix "$home/.local/" >/dev/null
for path in .vst3/Corvane.vst3 .lv2/Corvane.lv2 .local/bin/corvane .local/bin/corvane-render \
    .local/share/applications/corvane.desktop; do
    [ -e "$home/$path" ] || fail "the per-user install lacks ~/$path"
done
[ ! -e "$home/.local/lib" ] || fail "the per-user install wrote plug-ins below ~/.local/lib"
diff -r "$vst3_bundle" "$home/.vst3/Corvane.vst3" >&2 || fail "the per-user VST3 bundle is not installed as built"

HOME=$home cmake --build "$build" --target uninstall >/dev/null
left=$(cd "$home" && find . -type f -o -name 'Corvane.*' -o -path '*/doc/corvane')
[ -z "$left" ] || fail "uninstall left: $left"

# --- Configured plug-in folders, relative to the prefix or absolute, under DESTDIR. --------
cat >"$tmp/configured.cmake" <<EOF
include("$source_dir/cmake/CorvaneInstallBundle.cmake")
corvane_install_bundle("$vst3_bundle" "plugins/vst3" "lib/vst3" ".vst3")
corvane_install_bundle("$lv2_bundle" "$tmp/elsewhere/lv2" "lib/lv2" ".lv2")
EOF
DESTDIR=$tmp/configured HOME=$home cmake "-DCMAKE_INSTALL_PREFIX=$home/.local" -P "$tmp/configured.cmake" >/dev/null
[ -d "$tmp/configured$home/.local/plugins/vst3/Corvane.vst3" ] || fail "a relative folder is not taken below the prefix"
[ -d "$tmp/configured$tmp/elsewhere/lv2/Corvane.lv2" ] || fail "an absolute folder is not taken as it is"
[ ! -e "$tmp/elsewhere" ] || fail "DESTDIR is ignored for an absolute folder"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installed trees as expected"
