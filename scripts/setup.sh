# Shared by run.sh and test.sh: installs the Debian packages that are missing. Quiet when
# everything is there already.

# What building the program (and the collection generator of --demo) and running it need:
# ./run.sh installs these alone. The fonts are the ones the program puts in place of the
# Windows fonts its windows name; Qt's translations put its own dialogs in the program's
# language; Qt's image format plugins read the TIFF and WebP pictures a user brings in;
# libxlsxwriter writes the overview's export as an Excel workbook.
albumino_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libxkbcommon-dev libjpeg-dev libsqlite3-dev zlib1g-dev libxlsxwriter-dev
    fonts-dejavu-core fonts-liberation qt6-translations-l10n qt6-image-formats-plugins
)

# What only ./test.sh needs on top: the format check and the static analyser, the sqlite3
# shell and ImageMagick the suites call, the Paradox reader the fixtures are checked with, and
# the desktop checks' display, window manager, input, accessibility bus and PDF reader.
albumino_test_packages=(
    clang-format-14 cppcheck sqlite3 imagemagick pxlib-dev
    xvfb xauth xdotool x11-utils openbox wmctrl poppler-utils
    desktop-file-utils appstream
    dbus at-spi2-core python3-pyatspi
)

# Installs whatever is missing of albumino_packages and of the packages given as arguments.
albumino_install_missing() {
    local missing=()
    local package
    for package in "${albumino_packages[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "Albumino needs these Debian packages: ${missing[*]}" >&2
            echo "Install them as root (apt-get install ${missing[*]}) and start again." >&2
            return 1
        fi
        sudo=(sudo)
    fi
    echo "Installing the packages Albumino needs: ${missing[*]}"
    # A fresh machine's package lists may be empty: read them once before installing.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
