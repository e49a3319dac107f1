#!/usr/bin/env bash
# Starts the Windows build of Albumino under Wine on a virtual display and takes a screenshot:
#
#   scripts/windows/try-wine.sh [program folder] [seconds]
#
# The program folder is the one scripts/windows/build.sh lays out (build-windows/Albumino by
# default); it is copied to a scratch folder first, so that the collection the program makes
# at its first start does not land in the build. Wine's own prefix is made once in the cache
# (${ALBUMINO_WINDOWS_CACHE:-$HOME/.cache/albumino-windows}/wine). The screenshot is written
# to the cache as albumino-wine.png, Wine's messages to logs/wine.log.
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
cache="${ALBUMINO_WINDOWS_CACHE:-$HOME/.cache/albumino-windows}"
folder="${1:-$source_dir/build-windows/Albumino}"
seconds="${2:-25}"

# Debian's wine64 package keeps its loader and server out of PATH, in /usr/lib/wine.
export PATH="/usr/lib/wine:$PATH"
export WINEPREFIX="$cache/wine"
export WINEDEBUG=-all
# Wine's Mono and Gecko would be offered for download at the first start: not needed.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -f "$folder/albumino.exe" ]; then
    echo "No albumino.exe in $folder: run scripts/windows/build.sh first." >&2
    exit 1
fi
mkdir -p "$cache/logs"
trial="$cache/wine-trial"
rm -rf "$trial"
cp -r "$folder" "$trial"

# Everything inside one virtual display: Wine's prefix is made at its first use, then the
# program runs for a while and the screen is taken.
xvfb-run --auto-servernum --server-args="-screen 0 1280x900x24" bash -c '
    set -euo pipefail
    [ -f "$WINEPREFIX/system.reg" ] || wine64 wineboot --init
    cd "$1"
    wine64 albumino.exe &
    program=$!
    sleep "$2"
    import -window root "$3"
    # The program is left running only as long as the screenshot needs.
    kill "$program" 2>/dev/null || true
    wineserver -k || true
' trial "$trial" "$seconds" "$cache/albumino-wine.png" >"$cache/logs/wine.log" 2>&1
echo "Screenshot: $cache/albumino-wine.png (Wine's messages: $cache/logs/wine.log)"
