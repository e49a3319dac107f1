#!/usr/bin/env bash
# Builds Albumino for 64-bit Windows on Debian 12, as root, in one command:
#
#   scripts/windows/build.sh            everything that is not built yet
#   scripts/windows/build.sh qt         only the given stages, in the order given
#                                       (packages sources qt zlib sqlite jpeg xlsxwriter
#                                        tiff webp imageformats albumino folder package, and
#                                        tests, which is not part of everything)
#
# Qt 6.4.2 (qtbase), Qt's TIFF and WebP plugins (from qtimageformats) and the libraries
# Albumino and the plugins link with are cross-compiled from Debian's own sources with
# MinGW-w64 into a cache outside the checkout, once:
#
#   ${ALBUMINO_WINDOWS_CACHE:-$HOME/.cache/albumino-windows}/
#       sources/            the Debian source packages and the private APT lists they come from
#       qt-6.4.2/           Qt for Windows (bin/qt-cmake, the DLLs and the platform plugins)
#       qtimageformats-6.4.2/   the TIFF and WebP plugins (plugins/imageformats/)
#       zlib/ sqlite/ libjpeg-turbo/ libxlsxwriter/ libtiff/ libwebp/
#                           the libraries, one prefix each
#       logs/               one log per stage
#
# A prefix counts as built when its marker file (.albumino-complete) is there: the marker is
# written last, so a build that was stopped half-way starts again from the beginning (SQLite's
# marker also names the options it was built with).
#
# Albumino itself is built in build-windows/ (Release; ALBUMINO_WINDOWS_BUILD names another
# folder) and laid out as a Windows program folder in build-windows/Albumino/: albumino.exe
# with the Qt, MinGW and library DLLs beside it and the pictures, help pages and language
# files the Linux install places there. scripts/windows/try-wine.sh starts it. The stage
# package makes what is handed to collectors from that folder, in dist/:
#
#   dist/Albumino-<version>-windows-x64.zip     the program folder as it is
#   dist/Albumino-<version>-setup.exe           an installer for the user's own folder (NSIS,
#                                               scripts/windows/albumino.nsi)
#
# The stage tests builds the QtTest suites that run under Wine, and the program that restores
# a backup made on Linux there, in the same build folder; scripts/windows/check.sh runs them.
#
# Qt's own build takes 20-30 minutes with two cores; libtiff, libwebp and the two plugins take
# one or two. ALBUMINO_WINDOWS_JOBS sets the number of parallel compile jobs (the default is
# the number of cores).
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
toolchain="$source_dir/scripts/windows/mingw-toolchain.cmake"
cache="${ALBUMINO_WINDOWS_CACHE:-$HOME/.cache/albumino-windows}"
jobs="${ALBUMINO_WINDOWS_JOBS:-$(nproc)}"
build_dir="${ALBUMINO_WINDOWS_BUILD:-$source_dir/build-windows}"

qt_version=6.4.2
qt_prefix="$cache/qt-$qt_version"
zlib_prefix="$cache/zlib"
sqlite_prefix="$cache/sqlite"
jpeg_prefix="$cache/libjpeg-turbo"
xlsxwriter_prefix="$cache/libxlsxwriter"
tiff_prefix="$cache/libtiff"
webp_prefix="$cache/libwebp"
imageformats_prefix="$cache/qtimageformats-$qt_version"
sources="$cache/sources"
logs="$cache/logs"
work="$cache/work"
marker=".albumino-complete"
mingw=x86_64-w64-mingw32

# What the cross build needs from Debian: the compilers, Qt's host tools (moc, rcc, uic) of the
# same Qt version, dpkg-source to unpack Debian's sources, the build tools of the libraries (nasm
# for libjpeg-turbo's SIMD code, tcl for SQLite's amalgamation), Qt's translations, ImageMagick
# for the program's icon, zip and NSIS for the packages, and for scripts/windows/check.sh Wine
# with a virtual display, its keyboard compiler, xdotool, sqlite3 and the Danish locale's
# sources (the check compiles da_DK.UTF-8 from them when the system has not).
packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
    qt6-base-dev cmake ninja-build pkg-config xz-utils dpkg-dev nasm tcl gcc make
    wine64 xvfb xauth x11-xkb-utils imagemagick nsis zip xdotool qt6-translations-l10n sqlite3
    locales
)

log() {
    echo "[$(date +%H:%M:%S)] $*"
}

# Runs a command with its output in logs/<name>.log; on failure shows the log's end.
logged() {
    local name="$1"
    shift
    if ! "$@" >>"$logs/$name.log" 2>&1; then
        echo "Failed: $*" >&2
        echo "The last lines of $logs/$name.log:" >&2
        tail -n 40 "$logs/$name.log" >&2
        return 1
    fi
}

is_built() {
    [ -f "$1/$marker" ]
}

# Starts a prefix afresh: whatever a stopped build left there is removed.
fresh_prefix() {
    rm -rf "$1"
    mkdir -p "$1"
}

install_packages() {
    local missing=() package
    for package in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "The Windows build needs these Debian packages: ${missing[*]}" >&2
        echo "Run this script as root, or install them first." >&2
        return 1
    fi
    log "Installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# apt-get with a sources list of our own: deb-src entries for Debian's archive, with lists kept
# in the cache. The system's sources and lists are neither read nor changed.
private_apt() {
    apt-get -o Dir::Etc::sourcelist="$sources/apt/sources.list" \
        -o Dir::Etc::sourceparts=- \
        -o Dir::State::Lists="$sources/apt/lists" \
        -o Dir::Cache="$sources/apt/cache" \
        -o APT::Sandbox::User=root \
        "$@"
}

# The Debian source packages the stages unpack: Qt's (qtbase, and qtimageformats for the TIFF
# and WebP plugins) and the libraries'.
source_packages=(qt6-base zlib sqlite3 libjpeg-turbo libxlsxwriter tiff libwebp qt6-imageformats)

# The source packages not fetched yet, one name a line.
missing_sources() {
    local package
    for package in "${source_packages[@]}"; do
        ls "$sources/$package"_*.dsc >/dev/null 2>&1 || echo "$package"
    done
}

fetch_sources() {
    # With every source there, the network is not needed (a cache from before the TIFF and
    # WebP plugins lacks only theirs).
    local missing
    missing="$(missing_sources)"
    [ -z "$missing" ] && return 0
    mkdir -p "$sources/apt/lists/partial" "$sources/apt/cache/archives/partial"
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    cat >"$sources/apt/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
    log "Reading the list of Debian's source packages"
    logged sources private_apt update
    local package
    for package in $missing; do
        log "Fetching the source of $package"
        # A mirror may not carry the security archive's sources: then the release's own.
        if ! (cd "$sources" && logged sources private_apt source --download-only "$package"); then
            log "Fetching the source of $package as released in bookworm"
            (cd "$sources" &&
                logged sources private_apt source --download-only "$package/bookworm")
        fi
    done
}

# A source package unpacked afresh into work/<name> with Debian's patches (its security fixes
# among them) applied; prints the unpacked folder.
unpack() {
    local package="$1" name="$2"
    local dsc
    dsc="$(ls "$sources/$package"_*.dsc | sort -V | tail -n 1)"
    rm -rf "${work:?}/$name"
    logged sources dpkg-source --no-check -x "$dsc" "$work/$name"
    echo "$work/$name"
}

# Removes what building a library left in work/: its unpacked source, the copies of the
# upstream tarballs dpkg-source puts beside it and its build folder (work/<stage>-build).
forget_work() {
    local package="$1" name="$2" stage="$3"
    rm -rf "${work:?}/$name" "${work:?}/$package"_* "${work:?}/$stage-build"
}

# Qt's upstream tarball alone: Debian's patches to qtbase are written for its Linux build.
unpack_upstream() {
    local package="$1" name="$2"
    local tarball
    tarball="$(ls "$sources/$package"_*.orig.tar.* | head -n 1)"
    rm -rf "${work:?}/$name"
    mkdir -p "$work/$name"
    tar -xf "$tarball" -C "$work/$name" --strip-components=1
    echo "$work/$name"
}

# Configures, builds and installs a CMake project for Windows.
cmake_build() {
    local name="$1" src="$2" prefix="$3"
    shift 3
    logged "$name" cmake -S "$src" -B "$work/$name-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        "$@"
    logged "$name" cmake --build "$work/$name-build" --parallel "$jobs"
    logged "$name" cmake --install "$work/$name-build"
}

build_qt() {
    is_built "$qt_prefix" && return 0
    log "Building Qt $qt_version for Windows (20-30 minutes; log: $logs/qt.log)"
    local started=$SECONDS
    : >"$logs/qt.log"
    fresh_prefix "$qt_prefix"
    local src
    src="$(unpack_upstream qt6-base qtbase)"
    # Debian's Qt provides the build tools (moc, rcc, uic) for the build machine. Qt's own
    # copies of zlib, libpng, libjpeg, PCRE2, HarfBuzz and FreeType are built in. What Albumino
    # does not use is left out: SQL drivers, D-Bus, Vulkan, OpenSSL (Windows' own TLS is
    # used) and tablet input, whose Wintab header Debian's source does not carry. OpenGL stays
    # on: the windows platform plugin needs it.
    cmake_build qt "$src" "$qt_prefix" \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_vulkan=OFF \
        -DFEATURE_openssl=OFF -DINPUT_openssl=no -DFEATURE_tabletevent=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
    touch "$qt_prefix/$marker"
    log "Qt is built in $(((SECONDS - started) / 60)) minutes: $(du -sh "$qt_prefix" | cut -f1)"
    forget_work qt6-base qtbase qt
}

# Debian's zlib source leaves out the win32/ folder with the DLL's resource file, so the static
# library alone is built and installed by hand: libxlsxwriter and Albumino each link it in.
build_zlib() {
    is_built "$zlib_prefix" && return 0
    log "Building zlib"
    : >"$logs/zlib.log"
    fresh_prefix "$zlib_prefix"
    local src
    src="$(unpack zlib zlib)"
    logged zlib cmake -S "$src" -B "$work/zlib-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
    logged zlib cmake --build "$work/zlib-build" --parallel "$jobs" --target zlibstatic
    mkdir -p "$zlib_prefix/include" "$zlib_prefix/lib"
    cp "$src/zlib.h" "$work/zlib-build/zconf.h" "$zlib_prefix/include/"
    cp "$work/zlib-build/libzlibstatic.a" "$zlib_prefix/lib/libz.a"
    touch "$zlib_prefix/$marker"
    forget_work zlib zlib zlib
}

# SQLite's source tree makes its one-file amalgamation (sqlite3.c) with tools it builds for
# the build machine and tclsh; the amalgamation is then compiled into a DLL for Windows with
# the options Debian's own build enables. Among them SQLITE_USE_URI: the program attaches a
# table file read-only by its file: URI, as Debian's SQLite allows. The marker holds the
# options, so that a DLL built with others is built again.
sqlite_options=(
    -O2 -DNDEBUG -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS4
    -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE -DSQLITE_ENABLE_JSON1
    -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_UNLOCK_NOTIFY
    -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_SECURE_DELETE -DSQLITE_MAX_VARIABLE_NUMBER=250000
    -DSQLITE_USE_URI=1
    "-DSQLITE_API=__declspec(dllexport)"
)

build_sqlite() {
    if is_built "$sqlite_prefix" &&
        [ "$(cat "$sqlite_prefix/$marker")" = "${sqlite_options[*]}" ]; then
        return 0
    fi
    log "Building SQLite"
    : >"$logs/sqlite.log"
    fresh_prefix "$sqlite_prefix"
    local src
    src="$(unpack sqlite3 sqlite)"
    mkdir -p "$work/sqlite-amalgamation"
    (cd "$work/sqlite-amalgamation" &&
        logged sqlite "$src/configure" --disable-tcl &&
        logged sqlite make -j"$jobs" sqlite3.c)
    mkdir -p "$sqlite_prefix/bin" "$sqlite_prefix/lib" "$sqlite_prefix/include"
    logged sqlite "$mingw-gcc-posix" "${sqlite_options[@]}" -shared \
        "$work/sqlite-amalgamation/sqlite3.c" \
        -o "$sqlite_prefix/bin/libsqlite3-0.dll" \
        -Wl,--out-implib,"$sqlite_prefix/lib/libsqlite3.dll.a"
    cp "$work/sqlite-amalgamation/sqlite3.h" "$work/sqlite-amalgamation/sqlite3ext.h" \
        "$sqlite_prefix/include/"
    echo "${sqlite_options[*]}" >"$sqlite_prefix/$marker"
    forget_work sqlite3 sqlite sqlite
    rm -rf "${work:?}/sqlite-amalgamation"
}

build_jpeg() {
    is_built "$jpeg_prefix" && return 0
    log "Building libjpeg-turbo"
    : >"$logs/jpeg.log"
    fresh_prefix "$jpeg_prefix"
    local src
    src="$(unpack libjpeg-turbo libjpeg-turbo)"
    cmake_build jpeg "$src" "$jpeg_prefix" -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF
    touch "$jpeg_prefix/$marker"
    forget_work libjpeg-turbo libjpeg-turbo jpeg
}

build_xlsxwriter() {
    is_built "$xlsxwriter_prefix" && return 0
    log "Building libxlsxwriter"
    : >"$logs/xlsxwriter.log"
    fresh_prefix "$xlsxwriter_prefix"
    local src
    src="$(unpack libxlsxwriter libxlsxwriter)"
    cmake_build xlsxwriter "$src" "$xlsxwriter_prefix" \
        -DBUILD_SHARED_LIBS=ON -DALBUMINO_WINDOWS_ROOTS="$zlib_prefix" \
        -DZLIB_ROOT="$zlib_prefix"
    touch "$xlsxwriter_prefix/$marker"
    forget_work libxlsxwriter libxlsxwriter xlsxwriter
}

# libtiff and libwebp for Qt's TIFF and WebP plugins come from Debian's sources, with its
# security fixes, rather than the copies in qtimageformats' own source: the libwebp there
# (1.2.4 as released) predates the fix for CVE-2023-4863, a heap overflow a crafted WebP
# causes, which Debian's 1.2.4-0.2+deb12u1 carries. libtiff is a DLL, since CMake's FindTIFF,
# which Qt uses, knows nothing of what a static libtiff would need besides (zlib, libjpeg):
# zlib is built into it, libjpeg-turbo's DLL, which Albumino loads anyway, it uses. Only
# what TIFF files of scanners and cameras use is kept: no ZSTD, LZMA, JBIG, WebP-in-TIFF,
# LERC, libdeflate or 12-bit JPEG, and neither the tools nor the C++ interface.
build_tiff() {
    is_built "$tiff_prefix" && return 0
    log "Building libtiff"
    : >"$logs/tiff.log"
    fresh_prefix "$tiff_prefix"
    local src
    src="$(unpack tiff libtiff)"
    cmake_build tiff "$src" "$tiff_prefix" \
        -DBUILD_SHARED_LIBS=ON -DALBUMINO_WINDOWS_ROOTS="$zlib_prefix;$jpeg_prefix" \
        -DZLIB_ROOT="$zlib_prefix" -DJPEG_ROOT="$jpeg_prefix" \
        -Dzlib=ON -Djpeg=ON -Dold-jpeg=ON \
        -Dzstd=OFF -Dlzma=OFF -Djbig=OFF -Dwebp=OFF -Dlerc=OFF -Dlibdeflate=OFF -Djpeg12=OFF \
        -Dcxx=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
        -Dsphinx=OFF
    touch "$tiff_prefix/$marker"
    forget_work tiff libtiff tiff
}

# libwebp is static: its CMake package names what a program linking it needs, and the WebP
# plugin takes it in whole. The tools and examples are not built, nor its threads, which only
# a caller that asks for them uses (Qt's plugin does not) and whose CMake target Qt's build
# cannot take over from libwebp's package.
build_webp() {
    is_built "$webp_prefix" && return 0
    log "Building libwebp"
    : >"$logs/webp.log"
    fresh_prefix "$webp_prefix"
    local src
    src="$(unpack libwebp libwebp)"
    cmake_build webp "$src" "$webp_prefix" \
        -DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
        -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
        -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
        -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=ON -DWEBP_USE_THREAD=OFF
    touch "$webp_prefix/$marker"
    forget_work libwebp libwebp webp
}

# Qt's TIFF and WebP plugins, from qtimageformats' upstream source against the cached Qt and
# the two libraries above. Only the two plugins are built, and they go into a prefix of their
# own (plugins/imageformats/), so that Qt's prefix stays as Qt's build left it.
build_imageformats() {
    is_built "$imageformats_prefix" && return 0
    log "Building Qt's TIFF and WebP plugins"
    : >"$logs/imageformats.log"
    local started=$SECONDS
    fresh_prefix "$imageformats_prefix"
    local src
    src="$(unpack_upstream qt6-imageformats qtimageformats)"
    rm -rf "${work:?}/imageformats-build"
    logged imageformats "$qt_prefix/bin/qt-cmake" -S "$src" -B "$work/imageformats-build" \
        -G Ninja -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" \
        -DALBUMINO_WINDOWS_ROOTS="$tiff_prefix;$webp_prefix;$jpeg_prefix;$zlib_prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$imageformats_prefix" \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_tiff=ON -DFEATURE_system_tiff=ON -DFEATURE_webp=ON -DFEATURE_system_webp=ON \
        -DFEATURE_jasper=OFF -DFEATURE_mng=OFF
    logged imageformats cmake --build "$work/imageformats-build" --parallel "$jobs" \
        --target QTiffPlugin QWebpPlugin
    mkdir -p "$imageformats_prefix/plugins/imageformats"
    cp "$work/imageformats-build/plugins/imageformats/"{qtiff,qwebp}.dll \
        "$imageformats_prefix/plugins/imageformats/"
    touch "$imageformats_prefix/$marker"
    log "The plugins are built in $((SECONDS - started)) seconds"
    rm -rf "${work:?}/qtimageformats" "${work:?}/imageformats-build"
}

# The prefixes Albumino's build searches, as one CMake list.
windows_roots() {
    local IFS=';'
    local roots=("$qt_prefix" "$zlib_prefix" "$sqlite_prefix" "$jpeg_prefix" "$xlsxwriter_prefix")
    echo "${roots[*]}"
}

build_albumino() {
    log "Building Albumino for Windows in $build_dir"
    : >"$logs/albumino.log"
    local started=$SECONDS
    # Qt's qt-cmake loads the MinGW toolchain file after its own; the toolchain searches the
    # prefixes of the other libraries (and their pkg-config files) besides Qt's.
    logged albumino "$qt_prefix/bin/qt-cmake" -S "$source_dir" -B "$build_dir" -G Ninja \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" \
        -DALBUMINO_WINDOWS_ROOTS="$(windows_roots)" \
        -DCMAKE_BUILD_TYPE=Release -DALBUMINO_TESTS=ON -DALBUMINO_WERROR=OFF
    logged albumino cmake --build "$build_dir" --parallel "$jobs" --target albumino
    log "Albumino is built in $((SECONDS - started)) seconds"
}

# The suites that need nothing but Windows to run: no Python, pdftotext or pxlib. Each is
# built beside albumino.exe's own libraries.
windows_suites=(
    tst_store tst_data tst_collection tst_exchange tst_import tst_spreadsheet tst_sheetimport
    tst_localization tst_report tst_pictureformats tst_dbcontrols
)

build_tests() {
    log "Building the test suites for Windows in $build_dir"
    : >"$logs/tests.log"
    local started=$SECONDS
    logged tests cmake --build "$build_dir" --parallel "$jobs" \
        --target "${windows_suites[@]}" backupprobe
    # The suites load Qt's translations from Qt's own folder, as a Qt installation has them.
    mkdir -p "$qt_prefix/translations"
    copy_qt_translations "$qt_prefix/translations"
    log "The test suites are built in $((SECONDS - started)) seconds"
}

# The program folder: what the Linux install lays out, and every DLL albumino.exe needs.
make_folder() {
    local folder="$build_dir/Albumino"
    log "Laying out the program folder $folder"
    rm -rf "$folder"
    logged albumino cmake --install "$build_dir" --prefix "$folder"
    # Qt's DLLs and plugins: the platform plugins (windows, and offscreen for running without a
    # desktop), the Windows styles, the image formats (GIF, ICO, JPEG; TIFF and WebP below) and
    # Windows' own TLS for Network.
    local module
    for module in Core Gui Widgets PrintSupport Network; do
        cp "$qt_prefix/bin/Qt6$module.dll" "$folder/"
    done
    local plugins
    for plugins in platforms styles imageformats tls; do
        if [ -d "$qt_prefix/plugins/$plugins" ]; then
            mkdir -p "$folder/$plugins"
            cp "$qt_prefix/plugins/$plugins/"*.dll "$folder/$plugins/"
        fi
    done
    # The TIFF and WebP plugins from their own prefix, and the libtiff DLL the first loads.
    cp "$imageformats_prefix/plugins/imageformats/"*.dll "$folder/imageformats/"
    cp "$tiff_prefix/bin/"*.dll "$folder/"
    # Qt's own texts (standard buttons, dialogs) in the program's languages, from Debian's
    # qt6-translations-l10n: translation files are the same on every system. qt.conf makes Qt
    # look for them in the program folder rather than a Qt installation.
    mkdir -p "$folder/translations"
    copy_qt_translations "$folder/translations"
    printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' >"$folder/qt.conf"
    # The libraries Albumino links with.
    cp "$sqlite_prefix/bin/"*.dll "$jpeg_prefix/bin/"*.dll \
        "$xlsxwriter_prefix/bin/"*.dll "$folder/"
    # MinGW's runtime: the C++ library, the exception unwinder and the threads.
    local runtime
    for runtime in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
        cp "$(mingw_runtime "$runtime")" "$folder/"
    done
    # The program and its DLLs without their symbol tables (a third of the size).
    find "$folder" -iname '*.dll' -o -iname '*.exe' | while read -r binary; do
        "$mingw-strip" --strip-unneeded "$binary"
    done
    log "The program folder takes $(du -sh "$folder" | cut -f1)"
}

# Qt's translations of the languages the program speaks into the given folder: qt_xx.qm with
# the translations of the Qt modules it names, without which it is not loaded.
copy_qt_translations() {
    local file
    for file in /usr/share/qt6/translations/qt*_{da,de,en,nb,nn,no,sv}.qm; do
        [ -f "$file" ] && cp "$file" "$1/"
    done
    return 0
}

# Where MinGW keeps one of its runtime DLLs (the posix compilers' own copies first).
mingw_runtime() {
    local found
    found="$("$mingw-g++-posix" -print-file-name="$1")"
    if [ ! -f "$found" ]; then
        found="$(find /usr/lib/gcc/$mingw /usr/$mingw -name "$1" -path '*posix*' | head -n 1)"
    fi
    if [ ! -f "$found" ]; then
        found="$(find /usr/lib/gcc/$mingw /usr/$mingw -name "$1" | head -n 1)"
    fi
    if [ -z "$found" ]; then
        echo "MinGW's $1 was not found" >&2
        return 1
    fi
    echo "$found"
}

project_version() {
    sed -n 's/^project(Albumino VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt"
}

# The program folder as a zip and as an installer, in dist/ of the checkout.
make_package() {
    local folder="$build_dir/Albumino" dist="$source_dir/dist" version
    version="$(project_version)"
    if [ ! -f "$folder/albumino.exe" ]; then
        echo "No program folder in $folder: the stage folder makes it." >&2
        return 1
    fi
    log "Packing Albumino $version into $dist"
    : >"$logs/package.log"
    local started=$SECONDS
    mkdir -p "$dist"
    local zip="$dist/Albumino-$version-windows-x64.zip"
    local setup="$dist/Albumino-$version-setup.exe"
    rm -f "$zip" "$setup"
    # The zip unpacks into a folder Albumino.
    (cd "$build_dir" && logged package zip -r -9 -X "$zip" Albumino)

    # The uninstaller's list: every installed file but the pictures folder's, deepest folders
    # last, in Windows' notation.
    local files="$build_dir/package-files.nsh"
    (
        cd "$folder"
        find . -type f ! -path './Billeder/*' | sort | while read -r file; do
            file="${file#./}"
            printf 'Delete "$INSTDIR\\%s"\n' "${file//\//\\}"
        done
        find . -mindepth 1 -type d ! -path './Billeder' ! -path './Billeder/*' | sort -r |
            while read -r dir; do
                dir="${dir#./}"
                printf 'RMDir "$INSTDIR\\%s"\n' "${dir//\//\\}"
            done
    ) >"$files"
    logged package makensis -V2 -INPUTCHARSET UTF8 \
        -DVERSION="$version" -DFOLDER="$folder" -DFILES="$files" -DOUTFILE="$setup" \
        -DICON="$build_dir/src/app/albumino.ico" \
        "$source_dir/scripts/windows/albumino.nsi"
    log "Packed in $((SECONDS - started)) seconds: $(du -h "$zip" | cut -f1) zip," \
        "$(du -h "$setup" | cut -f1) installer"
}

main() {
    local stages=("$@")
    if [ ${#stages[@]} -eq 0 ]; then
        stages=(packages sources qt zlib sqlite jpeg xlsxwriter tiff webp imageformats albumino
            folder package)
    fi
    mkdir -p "$cache" "$sources" "$logs" "$work"
    local stage
    for stage in "${stages[@]}"; do
        case "$stage" in
            packages) install_packages ;;
            sources) fetch_sources ;;
            qt) build_qt ;;
            zlib) build_zlib ;;
            sqlite) build_sqlite ;;
            jpeg) build_jpeg ;;
            xlsxwriter) build_xlsxwriter ;;
            tiff) build_tiff ;;
            webp) build_webp ;;
            imageformats) build_imageformats ;;
            albumino) build_albumino ;;
            folder) make_folder ;;
            package) make_package ;;
            tests) build_tests ;;
            *)
                echo "Unknown stage: $stage" >&2
                return 2
                ;;
        esac
    done
}

main "$@"
