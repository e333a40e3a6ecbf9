#!/usr/bin/env bash
# Installs every Debian package the build, the tools and the tests need; with the argument
# "package", also the tools that build and check the Debian package. Idempotent: packages
# already present are left alone. Needs root; otherwise prints the command.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxcomposite-dev
    libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libmysofa-dev libnetcdf-dev libfftw3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    liblo-tools xvfb xauth clang-format
    lv2-dev lilv-utils sordi
    fonts-jetbrains-mono fonts-roboto-unhinted
    librsvg2-bin help2man desktop-file-utils
    nodejs
)
if [ "${1:-}" = "package" ]; then
    packages+=(dpkg-dev lintian)
fi
# Some Node.js builds bundle npm; Debian's separate npm package is needed only otherwise.
command -v npm >/dev/null 2>&1 || packages+=(npm)

# The DM Sans font files come from the npm registry, pinned by resources/fonts/package-lock.json.
install_fonts() {
    local fonts
    fonts="$(dirname "$0")/../resources/fonts"
    if [ -f "$fonts/node_modules/.package-lock.json" ] && cmp -s "$fonts/package-lock.json" "$fonts/.installed-lock"; then
        return
    fi
    npm ci --prefix "$fonts" --no-audit --no-fund --loglevel=error
    cp "$fonts/package-lock.json" "$fonts/.installed-lock"
    echo "setup: font packages installed"
}

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages present"
    install_fonts
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "setup: run as root: apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "setup: installed ${missing[*]}"
install_fonts
