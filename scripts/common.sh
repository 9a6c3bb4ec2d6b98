# Shared by scripts/run.sh and scripts/test.sh: installs what is missing on Debian 12, fetches the
# build-time fonts and configures and builds one build folder.
set -euo pipefail

ORVANEL_SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ORVANEL_JOBS=${ORVANEL_JOBS:-$(nproc 2>/dev/null || echo 2)}

ORVANEL_PACKAGES=(
    build-essential cmake ninja-build pkg-config git ca-certificates
    qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
    qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n qt6-svg-dev
    qt6-shadertools-dev qt6-qpa-plugins qt6-image-formats-plugins
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
    qml6-module-qtqml-workerscript qml6-module-qtqml-models qml6-module-qtqml qml6-module-qtcore
    qml6-module-qttest libgl-dev libvulkan-dev
    protobuf-compiler libprotobuf-dev libsqlite3-dev sqlite3 libzstd-dev zstd libssl-dev openssl
    libzip-dev zip unzip rapidjson-dev libbenchmark-dev
    xvfb xauth openbox libxext-dev x11-utils xdg-utils fonts-noto-core fonts-noto-cjk fonts-dejavu-core
    python3 clang libclang-rt-14-dev lld tar libicu-dev faketime
)

orvanel_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

orvanel_install_packages() {
    local missing=()
    local package
    for package in "${ORVANEL_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        orvanel_as_root apt-get update -qq
        orvanel_as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# "IBM Plex Sans" comes from the npm package @ibm/plex-sans at build time; nothing is committed.
# Without a network the interface falls back to "Noto Sans", so a failure here is only a warning.
orvanel_fetch_fonts() {
    local target="$ORVANEL_SOURCE_DIR/build/fonts"
    if ls "$target"/IBMPlexSans-*.woff >/dev/null 2>&1; then
        return 0
    fi
    if ! command -v npm >/dev/null 2>&1; then
        orvanel_install_packages npm || { echo "warning: npm unavailable, IBM Plex Sans left out" >&2; return 0; }
    fi
    local scratch
    scratch=$(mktemp -d)
    if (cd "$scratch" && npm pack --silent @ibm/plex-sans >/dev/null 2>&1 && tar -xzf ibm-plex-sans-*.tgz); then
        mkdir -p "$target"
        find "$scratch/package" -path '*fonts/complete/woff/*' -name 'IBMPlexSans-*.woff' -exec cp {} "$target/" \;
        find "$scratch/package" -name 'LICENSE*' -exec cp {} "$target/" \; 2>/dev/null || true
    else
        echo "warning: could not fetch @ibm/plex-sans, IBM Plex Sans left out" >&2
    fi
    rm -rf "$scratch"
}

# orvanel_build <folder> <target> [cmake options...]
orvanel_build() {
    local folder="$ORVANEL_SOURCE_DIR/build/$1"
    local target=$2
    shift 2
    cmake -S "$ORVANEL_SOURCE_DIR" -B "$folder" -G Ninja -DORVANEL_FONT_DIR="$ORVANEL_SOURCE_DIR/build/fonts" "$@"
    cmake --build "$folder" --parallel "$ORVANEL_JOBS" --target "$target"
}
