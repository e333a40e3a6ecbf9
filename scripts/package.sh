#!/usr/bin/env bash
# Builds the Debian package corvane_VERSION-1_ARCH.deb from the Release build in build/:
# installs the project below /usr into a staging folder, adds the Debian files (control,
# copyright, changelogs, md5sums), computes Depends from the linked shared libraries with
# dpkg-shlibdeps, builds the package with dpkg-deb and checks it with lintian, which must
# report no error. Prints the package's path; nothing is left behind when a step fails.
#
# usage: scripts/package.sh [OUTPUT_FOLDER]     (default: build)
# The Maintainer field is DEBFULLNAME <DEBEMAIL> when both are set, else git's user.name and
# user.email.
set -euo pipefail
cd "$(dirname "$0")/.."

die() {
    echo "package: $*" >&2
    exit 1
}

out=$(realpath -m "${1:-build}")
mkdir -p "$out"

scripts/setup.sh package
scripts/build.sh --target Corvane_VST3 Corvane_LV2 Corvane_Standalone corvane-render corvane_install_data
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' build/CMakeCache.txt || die "build/ is not a Release build"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
[ -n "$version" ] || die "no project version in build/CMakeCache.txt"
[ "$(grep -m1 '^## ' CHANGELOG.md)" = "## $version" ] || die "CHANGELOG.md does not start with an entry for $version"
debversion="$version-1"
arch=$(dpkg --print-architecture)

name=${DEBFULLNAME:-$(git config user.name || true)}
email=${DEBEMAIL:-$(git config user.email || true)}
[ -n "$name" ] && [ -n "$email" ] || die "set DEBFULLNAME and DEBEMAIL for the Maintainer field"
maintainer="$name <$email>"

# Dates and file times come from the last commit, so the same sources give the same package.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}

work=build/package
stage=$work/debian/corvane
doc=$stage/usr/share/doc/corvane
manifest=build/install_manifest.txt
saved_manifest=$(mktemp)
temp_deb=$(mktemp --tmpdir="$out" --suffix=.deb .corvane.XXXXXX)
# The staging install must not replace the manifest of the user's own install.
had_manifest=no
if [ -f "$manifest" ]; then
    cp -p "$manifest" "$saved_manifest"
    had_manifest=yes
fi
restore_manifest() {
    if [ "$had_manifest" = yes ]; then cp -p "$saved_manifest" "$manifest"; else rm -f "$manifest"; fi
}
trap 'restore_manifest; rm -f "$saved_manifest" "$temp_deb"' EXIT

rm -rf "$work"
mkdir -p "$work/debian"
DESTDIR=$PWD/$stage cmake --install build --prefix /usr >/dev/null
restore_manifest
[ -d "$stage/usr/lib/vst3/Corvane.vst3" ] && [ -d "$stage/usr/lib/lv2/Corvane.lv2" ] ||
    die "the plug-ins did not install into /usr/lib/vst3 and /usr/lib/lv2 (CORVANE_VST3_INSTALL_DIR or CORVANE_LV2_INSTALL_DIR set in build/?)"

# Debian's documentation files: the upstream changelog and the package's own, compressed,
# and the copyright file, whose DM Sans licence text is the one installed beside it.
gzip -9n "$doc/CHANGELOG.md"
mv "$doc/CHANGELOG.md.gz" "$doc/changelog.gz"
cat >"$work/debian/changelog" <<EOF
corvane ($debversion) unstable; urgency=medium

  * Corvane $version, packaged by scripts/package.sh from the project's build.

 -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")
EOF
gzip -9n -c "$work/debian/changelog" >"$doc/changelog.Debian.gz"
{
    cat packaging/debian/copyright
    echo
    echo "License: OFL-1.1"
    sed -e 's/\r$//' -e 's/^[[:space:]]*$/./' -e 's/^/ /' "$doc/licences/DM_Sans-OFL.txt"
} >"$doc/copyright"
gzip -9n "$stage"/usr/share/man/man1/*.1
install -D -m 0644 packaging/debian/lintian-overrides "$stage/usr/share/lintian/overrides/corvane"

# As Debian's own packages are: stripped binaries, plain permissions.
strip --remove-section=.comment --remove-section=.note "$stage"/usr/bin/*
find "$stage/usr/lib" -name '*.so' -exec strip --remove-section=.comment --remove-section=.note --strip-unneeded {} +
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage"/usr/bin/*

# Depends: the shared libraries the binaries link, found by dpkg-shlibdeps, and the X11
# libraries JUCE opens at run time (libX11 and libXext for any window; the others for
# cursors, several screens and scaling, so only recommended). Built-Using: the Debian sources
# compiled or embedded into the binaries (JUCE, the measured HRTF set, two fonts).
packages_of() {
    local multiarch soname
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
    for soname in "$@"; do
        dpkg-query -S "/usr/lib/$multiarch/$soname" | cut -d: -f1
    done | sort -u | paste -sd, | sed 's/,/, /g'
}
built_using=$(for p in juce-modules-source libmysofa1 fonts-jetbrains-mono fonts-roboto-unhinted; do
    dpkg-query -W -f='${source:Package} (= ${source:Version})\n' "$p"
done | sort -u | paste -sd, | sed 's/,/, /g')
mkdir -p "$stage/DEBIAN"
cp packaging/debian/control "$work/debian/control"
mapfile -t binaries < <(cd "$work" && find debian/corvane/usr/bin debian/corvane/usr/lib -type f \( -path '*/bin/*' -o -name '*.so' \) | sort)
(cd "$work" && dpkg-shlibdeps -Tdebian/corvane.substvars "${binaries[@]}")
(cd "$work" && dpkg-gencontrol -pcorvane -Pdebian/corvane -Tdebian/corvane.substvars \
    "-Vcorvane:Maintainer=$maintainer" "-Vcorvane:Built-Using=$built_using" \
    "-Vcorvane:Dlopen-Depends=$(packages_of libX11.so.6 libXext.so.6)" \
    "-Vcorvane:Dlopen-Recommends=$(packages_of libXcursor.so.1 libXinerama.so.1 libXrandr.so.2 libXrender.so.1)")
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/md5sums"
find "$stage" -newermt "@$SOURCE_DATE_EPOCH" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

dpkg-deb --root-owner-group -Zxz --build "$stage" "$temp_deb" >/dev/null
lintian --fail-on error "$temp_deb" || die "lintian reports errors"

deb="$out/corvane_${debversion}_${arch}.deb"
chmod 0644 "$temp_deb"
mv "$temp_deb" "$deb"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
echo "$deb"
