#!/usr/bin/env bash
# Round trip of the Debian package on this machine: builds it (scripts/package.sh), installs
# it with apt, loads both plug-ins from /usr/lib/vst3 and /usr/lib/lv2 in the real-host test,
# runs the installed corvane-render and checks the installed files, removes the package with
# apt and checks that no file is left behind. Needs root and a machine where corvane is not
# installed; the package is removed again whatever step fails.
set -euo pipefail
cd "$(dirname "$0")/.."

die() {
    echo "test-package: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || die "needs root: it installs and removes the package"
if dpkg-query -W -f='${Status}' corvane 2>/dev/null | grep -q 'ok installed'; then
    die "corvane is installed already; remove it first"
fi

deb=$(scripts/package.sh | tail -n 1)
scripts/build.sh --target corvane_host_tests
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)

tmp=$(mktemp -d)
installed=no
cleanup() {
    if [ "$installed" = yes ]; then
        echo "test-package: removing corvane after a failure" >&2
        apt-get remove -y -qq corvane >/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

# Every path in the folders a package may write to (the package's own files, dpkg's records
# of it, the caches its triggers update are among them).
snapshot() {
    find /usr /etc /opt /var/lib/dpkg -xdev -print 2>/dev/null | LC_ALL=C sort
}
snapshot >"$tmp/before"

export DEBIAN_FRONTEND=noninteractive
start=$(date +%s)
installed=yes
apt-get install -y -qq "$(realpath "$deb")" >/dev/null
dpkg-query -W -f='${Status} ${Version}\n' corvane

for path in /usr/lib/vst3/Corvane.vst3 /usr/lib/lv2/Corvane.lv2 /usr/bin/corvane /usr/bin/corvane-render \
    /usr/share/applications/corvane.desktop /usr/share/doc/corvane/copyright; do
    [ -e "$path" ] || die "$path is not installed"
done
[ "$(corvane-render --version)" = "corvane-render $version" ] || die "corvane-render --version: $(corvane-render --version)"
echo "corvane-render --version: $(corvane-render --version)"
man -w corvane corvane-render >/dev/null || die "the manual pages are not found"
desktop-file-validate /usr/share/applications/corvane.desktop || die "the installed desktop entry is invalid"

# The real-host test, pointed at the installed bundles.
CORVANE_VST3_PATH=/usr/lib/vst3/Corvane.vst3 CORVANE_LV2_DIR=/usr/lib/lv2/Corvane.lv2 \
    xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/host/corvane_host_tests --gtest_brief=1 ||
    die "the real-host test fails with the installed plug-ins"

apt-get remove -y -qq corvane >/dev/null
installed=no
echo "installed, tested and removed in $(($(date +%s) - start)) s"

snapshot >"$tmp/after"
if ! diff "$tmp/before" "$tmp/after" >"$tmp/diff"; then
    cat "$tmp/diff" >&2
    die "the file list differs after removing the package (< before, > after)"
fi
echo "no file left: $(wc -l <"$tmp/before") paths below /usr, /etc, /opt and /var/lib/dpkg as before"
