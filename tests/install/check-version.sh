#!/usr/bin/env bash
# The version is written once, in project() of the top CMakeLists.txt, and everything else
# derives it. Fails when a tracked file spells it out anywhere else, in any of the forms the
# project uses (1.2.3, 1_2_3 in symbol names, v1.2 in the editor), the changelog's own entries
# aside.
# usage: check-version.sh SOURCE_DIR PROJECT_VERSION
set -euo pipefail
cd "$1"
version=$2
IFS=. read -r major minor patch <<<"$version"

hits=$(git ls-files -z | xargs -0 grep -I -n -F -e "$version" -e "${major}_${minor}_${patch}" -e "v$major.$minor" -- |
    grep -v -e "^CMakeLists.txt:[0-9]*:project(Corvane VERSION ${version//./\\.} " \
        -e "^CHANGELOG.md:[0-9]*:## ${version//./\\.}\$" || true)
if [ -n "$hits" ]; then
    echo "The version $version is spelt out outside project() in CMakeLists.txt:" >&2
    echo "$hits" >&2
    exit 1
fi
echo "version $version appears only in project()"
