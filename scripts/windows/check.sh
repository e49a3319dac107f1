#!/usr/bin/env bash
# Checks the Windows build of Albumino under Wine, on a virtual display of its own:
#
#   scripts/windows/check.sh            every part below
#   scripts/windows/check.sh suites     only the given parts (installer suites program backup
#                                       restore)
#
#   installer   dist/'s installer installs silently into a scratch folder with its start-menu
#               entry; its uninstaller removes the program and leaves a collection's Data\,
#               Billeder\, backups and settings in place
#   suites      the QtTest suites that need nothing but Windows, each under Wine on Qt's
#               offscreen platform, with Danish regional settings; those that depend on the
#               settings once more with Wine's US ones; the old Paradox collections that
#               tst_import reads are written for it beforehand by the build machine's Python;
#               the picture formats' suite once more from a copy of the program folder, with
#               its own plugins
#   program     albumino.exe from a scratch copy of the program folder: the first start makes
#               Data\ with the nine tables and shows the window; a country and a stamp typed
#               and saved through it are in Data\ after the close; the menu Udskrivning shows
#               the print preview, the menu Hjælp the about box, whose System Info... starts
#               msinfo32.exe (screenshots of each are kept), and its Emner i hjælp has Windows'
#               shell open the Danish help page of the program folder; a second start ends at
#               once while the first runs, and a close stores the size; with Danish regional
#               settings
#   backup      a backup written by the Linux build restored by the Windows build, and one
#               written by the Windows build restored by the Linux build, every record and
#               picture compared each way
#   restore     albumino.exe on a collection the Windows backupprobe writes: a backup taken
#               through the window (Funktioner > Sikkerhedskopi..., the folder typed into
#               Wine's folder dialog), a stamp typed, then the backup restored through the
#               window while the collection is open (the table of backups, the confirmation);
#               Data\ and Billeder\ then hold the backup's, Sikkerhedskopier\ the collection
#               as it was; a restore whose folder cannot be moved is reported in Danish and
#               leaves the collection as it was; a stamp typed afterwards is saved into the
#               restored files (screenshots of each step are kept)
#
# The program and the suites run with Danish regional settings (Wine takes them from the Linux
# locale da_DK.UTF-8, compiled into the check's folder when the system lacks it).
#
# What it checks must be built first: scripts/windows/build.sh albumino folder package tests.
# The Linux side of the backup part is built here, in build-test/ (ALBUMINO_LINUX_BUILD names
# another folder), configured as ./test.sh configures it when it is not there yet.
#
# Screenshots and logs go to ${ALBUMINO_WINDOWS_CACHE:-$HOME/.cache/albumino-windows}/check/
# (ALBUMINO_WINDOWS_CHECK names another folder). Wine's prefix is the cache's wine/ unless
# WINEPREFIX names one: checks of several checkouts at once each take their own, as the Wine
# server of a prefix is ended at the end.
# Exits non-zero when any part fails; the summary at the end names each.
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
cache="${ALBUMINO_WINDOWS_CACHE:-$HOME/.cache/albumino-windows}"
build_dir="${ALBUMINO_WINDOWS_BUILD:-$source_dir/build-windows}"
linux_build="${ALBUMINO_LINUX_BUILD:-$source_dir/build-test}"
jobs="${ALBUMINO_WINDOWS_JOBS:-$(nproc)}"
folder="$build_dir/Albumino"
qt_prefix="$cache/qt-6.4.2"
imageformats_prefix="$cache/qtimageformats-6.4.2"
out="${ALBUMINO_WINDOWS_CHECK:-$cache/check}"
liberation=/usr/share/fonts/truetype/liberation
scratch="$out/scratch"

# As scripts/windows/try-wine.sh: Debian's Wine from /usr/lib/wine, the prefix in the cache
# (or the one WINEPREFIX names), quiet, and without the offer to download Mono and Gecko.
export PATH="/usr/lib/wine:$PATH"
export WINEPREFIX="${WINEPREFIX:-$cache/wine}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Danish regional settings, as a Danish Windows has them. Wine takes the user's locale from
# the Linux one at each start of a program, so a command run with "${danish[@]}" in front sees
# da-DK (its decimal comma, "kr.", its dates) and one without sees the build machine's. A system
# that has not generated da_DK.UTF-8 gets it compiled into $out/locales, which glibc reads
# through LOCPATH.
locales="$out/locales"
danish=(env LOCPATH="$locales" LC_ALL=da_DK.UTF-8)

results=()
failed=0

log() {
    echo "[$(date +%H:%M:%S)] $*"
}

pass() {
    results+=("PASS  $*")
    log "PASS  $*"
}

fail() {
    results+=("FAIL  $*")
    log "FAIL  $*"
    failed=1
}

# A path of the build machine as Windows programs under Wine name it (drive Z: is /).
windows_path() {
    local path
    path="$(realpath -m "$1")"
    echo "Z:${path//\//\\}"
}

# Waits up to $1 seconds for the command after it (run anew at each try, so a function that
# looks at the moment's state) to succeed, trying every half second.
wait_for() {
    local seconds="$1"
    shift
    local tries=$((seconds * 2))
    while ((tries-- > 0)); do
        "$@" && return 0
        sleep 0.5
    done
    return 1
}

start_display() {
    # Xvfb takes the first free display and writes its number, then a line break.
    local display_file="$out/display"
    : >"$display_file"
    Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>>"$display_file" \
        >"$out/xvfb.log" 2>&1 &
    xvfb_pid=$!
    if ! wait_for 20 grep -q '^[0-9][0-9]*$' "$display_file"; then
        echo "Xvfb did not start ($out/xvfb.log)" >&2
        return 1
    fi
    export DISPLAY=":$(head -n 1 "$display_file")"
    # The US keyboard with an ø on a key of its own, for the country the program part types:
    # xdotool types a letter that no key has by lending a spare key the letter for a moment,
    # and Wine misses that.
    xkbcomp -w 0 - "$DISPLAY" >>"$out/xvfb.log" 2>&1 <<'EOF' ||
xkb_keymap {
    xkb_keycodes { include "evdev+aliases(qwerty)" };
    xkb_types { include "complete" };
    xkb_compat { include "complete" };
    xkb_symbols {
        include "pc+us+inet(evdev)"
        key <I222> { [ oslash, Ooblique ] };
    };
    xkb_geometry { include "pc(pc105)" };
};
EOF
        log "The keyboard with the ø was not loaded ($out/xvfb.log)"
    # Wine's prefix is made at its first use.
    [ -f "$WINEPREFIX/system.reg" ] || wine64 wineboot --init >"$out/wineboot.log" 2>&1
    # Windows has Arial and Times New Roman, which the windows are designed with; Wine has
    # neither. Their metric-compatible Liberation fonts, which the Linux build uses, stand in.
    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    if [ ! -f "$fonts/LiberationSans-Regular.ttf" ]; then
        cp "$liberation"/LiberationSans-*.ttf "$liberation"/LiberationSerif-*.ttf "$fonts/"
        local replacement
        for replacement in "Arial=Liberation Sans" "Times New Roman=Liberation Serif" \
            "MS Sans Serif=Liberation Sans"; do
            wine64 reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${replacement%%=*}" \
                /t REG_SZ /d "${replacement#*=}" /f >>"$out/wineboot.log" 2>&1
        done
    fi
    wineserver -w
}

# Sets up the locale "${danish[@]}" names: the system's own when it has generated it.
make_danish_locale() {
    if locale -a 2>/dev/null | grep -qix 'da_DK\.utf-\?8'; then
        danish=(env LC_ALL=da_DK.UTF-8)
    elif [ ! -f "$locales/da_DK.UTF-8/LC_CTYPE" ]; then
        mkdir -p "$locales"
        localedef -i da_DK -f UTF-8 "$locales/da_DK.UTF-8" >"$out/locales.log" 2>&1 ||
            log "da_DK.UTF-8 cannot be compiled ($out/locales.log): Wine keeps its own locale"
    fi
}

stop_display() {
    wineserver -k 2>/dev/null || true
    if [ -n "${xvfb_pid:-}" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}

check_installer() {
    local version setup target
    version="$(sed -n 's/^project(Albumino VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")"
    setup="$source_dir/dist/Albumino-$version-setup.exe"
    if [ ! -f "$setup" ]; then
        fail "installer: no $setup (build.sh package makes it)"
        return
    fi
    target="$scratch/installed/Albumino"
    rm -rf "$scratch/installed"
    # Wine's user folder has the user's name on the build machine.
    local shortcut
    shortcut="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows"
    shortcut+="/Start Menu/Programs/Albumino.lnk"
    rm -f "$shortcut"
    # /D must come last and unquoted, as NSIS reads it.
    timeout 300 wine64 "$setup" /S "/D=$(windows_path "$target")" >"$out/installer.log" 2>&1 || true
    timeout 120 wineserver -w 2>/dev/null || true
    local missing=()
    local file
    for file in albumino.exe Qt6Core.dll platforms/qwindows.dll libsqlite3-0.dll English.lng \
        Help/Dansk/index.html Billeder/Ingen.jpg Afinstaller.exe imageformats/qtiff.dll \
        imageformats/qwebp.dll libtiff.dll; do
        [ -f "$target/$file" ] || missing+=("$file")
    done
    [ -f "$shortcut" ] || missing+=("the start-menu entry")
    if [ ${#missing[@]} -eq 0 ]; then
        pass "installer: installs silently ($(du -sh "$target" | cut -f1)) with its start-menu entry"
    else
        fail "installer: missing after a silent install: ${missing[*]}"
        return
    fi
    # A collection as a collector's use leaves it, then the uninstaller.
    mkdir -p "$target/Data" "$target/Sikkerhedskopier/Albumino 2026-12-11 14.05"
    echo stamps >"$target/Data/Tmb_Mark.DB"
    echo picture >"$target/Billeder/17.jpg"
    echo backup >"$target/Sikkerhedskopier/Albumino 2026-12-11 14.05/manifest.json"
    echo "[Mapper]" >"$target/Albumino.ini"
    timeout 300 wine64 "$target/Afinstaller.exe" /S >>"$out/installer.log" 2>&1 || true
    # The uninstaller copies itself away and runs from there: the Wine server ends when it has.
    timeout 120 wineserver -w 2>/dev/null || true
    local kept=() gone=()
    for file in Data/Tmb_Mark.DB Billeder/17.jpg Billeder/Ingen.jpg \
        "Sikkerhedskopier/Albumino 2026-12-11 14.05/manifest.json" Albumino.ini; do
        [ -f "$target/$file" ] || gone+=("$file")
    done
    for file in albumino.exe Qt6Core.dll platforms Help English.lng Afinstaller.exe; do
        [ -e "$target/$file" ] && kept+=("$file")
    done
    [ -f "$shortcut" ] && kept+=("the start-menu entry")
    if [ ${#gone[@]} -eq 0 ] && [ ${#kept[@]} -eq 0 ]; then
        pass "installer: the uninstaller removes the program and keeps the collection"
    else
        fail "installer: after uninstalling, lost: ${gone[*]:-nothing}; left: ${kept[*]:-nothing}"
    fi
}

# The suites that scripts/windows/build.sh's stage tests builds.
suites=(
    tst_store tst_data tst_collection tst_exchange tst_import tst_spreadsheet tst_sheetimport
    tst_localization tst_report tst_pictureformats tst_dbcontrols
)

# The suites whose results depend on the regional settings: the number and amount texts, the
# decimal point of the spreadsheet import, the report's dates and amounts.
regional_suites=(tst_store tst_sheetimport tst_localization tst_report)

# Passes or fails the suite named $1 by its exit status $3, with the totals of its QtTest
# report $2 and the seconds since $4.
report_suite() {
    local name="$1" report="$2" status="$3" started="$4"
    local totals
    totals="$(grep -a '^Totals:' "$report" 2>/dev/null | tail -n 1 || true)"
    totals="${totals:-no result (exit status $status)}"
    if [ "$status" -eq 0 ]; then
        pass "$name: ${totals#Totals: } ($((SECONDS - started)) s)"
    else
        fail "$name: ${totals#Totals: } ($((SECONDS - started)) s; $report)"
    fi
}

check_suites() {
    # The suites find Qt's DLLs in its prefix, the others (libtiff's among them) in the program
    # folder. Qt finds its plugins (the offscreen platform, the JPEG writer) beside the
    # Qt6Core.dll it loaded, and the TIFF and WebP plugins in their own prefix, which
    # QT_PLUGIN_PATH names. Wine passes no QT_ variable of the build machine on, but
    # WINEQT_... as QT_...; the offscreen platform reads its fonts from QT_QPA_FONTDIR.
    local winepath
    winepath="$(windows_path "$qt_prefix/bin");$(windows_path "$folder")"
    # One folder with the fonts the Linux suites find through fontconfig: Liberation, and
    # DejaVu for what names no font of its own.
    local fonts="$out/fonts"
    mkdir -p "$fonts"
    cp "$liberation"/*.ttf /usr/share/fonts/truetype/dejavu/*.ttf "$fonts/" 2>/dev/null || true
    # The old collections of tst_import, which its Python writes on Linux: one for each code
    # page of the stamp table, which the suite copies for each case.
    local samples="$out/paradox" page
    rm -rf "$samples"
    : >"$out/paradox.log"
    for page in 1252 850 865; do
        if ! python3 "$source_dir/tests/paradox/make_paradox.py" "$samples/$page" \
            --fixture full --pictures "$source_dir/assets/about.jpg" --codepage "$page" \
            >>"$out/paradox.log" 2>&1; then
            fail "tst_import: the old collection in code page $page cannot be written" \
                "($out/paradox.log)"
        fi
    done
    # Every suite with Danish regional settings, then those that depend on them again with
    # Wine's US settings ("<suite>:us"), each with a report and log of its own.
    local run
    for run in "${suites[@]}" "${regional_suites[@]/%/:us}"; do
        local suite="${run%:us}" name="$run" file="$run" settings=("${danish[@]}")
        if [ "$run" != "$suite" ]; then
            name="$suite (US)"
            file="$suite-us"
            settings=()
        fi
        local exe="$build_dir/tests/$suite.exe" report="$out/$file.txt"
        if [ ! -f "$exe" ]; then
            fail "$name: not built (build.sh tests builds it)"
            continue
        fi
        rm -f "$report"
        local started=$SECONDS status=0
        # Each suite in a working folder of its own, as CTest runs them.
        rm -rf "${scratch:?}/$file"
        mkdir -p "$scratch/$file"
        (cd "$scratch/$file" &&
            WINEPATH="$winepath" WINEQT_QPA_PLATFORM=offscreen \
                WINEQT_PLUGIN_PATH="$(windows_path "$imageformats_prefix/plugins")" \
                WINEQT_QPA_FONTDIR="$(windows_path "$fonts")" \
                ALBUMINO_PARADOX_SAMPLES="$(windows_path "$samples")" \
                timeout 900 "${settings[@]}" wine64 "$exe" -o "$(windows_path "$report"),txt" \
                >"$out/$file.log" 2>&1) || status=$?
        report_suite "$name" "$report" "$status" "$started"
    done
    check_folder_pictures
}

# The picture formats' suite once more, from a scratch copy of the program folder with its
# qt.conf and no QT_PLUGIN_PATH: it reads and writes TIFF and WebP only when the folder holds
# the plugins and the libtiff DLL, as albumino.exe finds them. Only Qt's test library comes
# from Qt's prefix.
check_folder_pictures() {
    local exe="$build_dir/tests/tst_pictureformats.exe" copy="$scratch/folder-pictures"
    local report="$out/tst_pictureformats-folder.txt"
    local name="tst_pictureformats in the program folder"
    if [ ! -f "$exe" ] || [ ! -f "$folder/albumino.exe" ]; then
        fail "$name: not built (build.sh folder tests builds it)"
        return
    fi
    rm -rf "$copy" "$report"
    cp -a "$folder" "$copy"
    cp "$exe" "$copy/"
    local started=$SECONDS status=0
    (cd "$copy" &&
        WINEPATH="$(windows_path "$qt_prefix/bin")" WINEQT_QPA_PLATFORM=offscreen \
            timeout 900 wine64 tst_pictureformats.exe -o "$(windows_path "$report"),txt" \
            >"$out/tst_pictureformats-folder.log" 2>&1) || status=$?
    report_suite "$name" "$report" "$status" "$started"
}

# The number of the collection's table files in a Data folder.
tables_in() {
    local names=(Tmb_Mark.DB Tmb_Land.db Tmb_Kata.db Tmb_Seri.db Tmb_Farv.db Tmb_Art.db
        Tmb_Type.db Tmb_Kval.db Config.DB)
    local count=0 name
    for name in "${names[@]}"; do
        [ -f "$1/$name" ] && count=$((count + 1))
    done
    echo "$count"
}

# The X windows Albumino shows, one a line: "<id> <width> <title>". Wine names its windows
# class after the program.
shown_windows() {
    local id
    for id in $(xdotool search --onlyvisible --classname '^albumino\.exe$' 2>/dev/null); do
        local width
        width="$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')"
        echo "$id ${width:-0} $(xdotool getwindowname "$id" 2>/dev/null)"
    done
}

# The main window: the widest shown, at least 600 pixels.
main_window() {
    shown_windows | sort -k2,2n | awk '$2 >= 600 { id = $1 } END { if (id) print id }'
}

# The message box of a first start ("Information"), when it is shown.
first_start_message() {
    shown_windows | awk '$3 == "Information" { print $1; exit }'
}

# The window's outer size as the collection's configuration holds it, width x height.
stored_size() {
    sqlite3 "$1/Data/Config.DB" 'SELECT Bredde || "x" || Hojde FROM Config' 2>&1 || true
}

message_shown() {
    [ -n "$(first_start_message)" ]
}

window_shown() {
    [ -n "$(main_window)" ]
}

all_tables_in() {
    [ "$(tables_in "$1")" -eq 9 ]
}

not() {
    ! "$@"
}

running() {
    kill -0 "$1" 2>/dev/null
}

# Clicks a window at a point of its own, in pixels from its top left corner, and lets the
# program answer.
click() {
    xdotool mousemove --window "$1" "$2" "$3" click 1 2>/dev/null || true
    sleep 0.7
}

# Chooses an item of a menu of the window $1 with the keyboard: Alt and the menu's underlined
# letter $2, then the item's $3.
choose_from_menu() {
    xdotool windowfocus --sync "$1" key "alt+$2" 2>/dev/null || true
    sleep 1
    xdotool key "$3" 2>/dev/null || true
}

# A country and a stamp typed and saved as a collector does, on the main window at the size of
# a first start (the points clicked are the controls' there): the "+" under the list of
# countries, the country's name, "✔"; then the page "Registrering", the "+" of the stamps'
# navigator, the catalogue, its number and the motif, and "✔". The country's ø is the one letter
# beyond ASCII typed, from the key start_display gives it. The page is taken afterwards, into
# $out/$2.png (albumino-stamp-page.png unless named).
enter_stamp() {
    local window="$1" screenshot="$out/${2:-albumino-stamp-page}.png"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    click "$window" 757 641
    xdotool type --delay 80 "Grønland"
    click "$window" 919 641
    click "$window" 131 31
    sleep 2
    click "$window" 315 647
    click "$window" 180 92
    xdotool type --delay 80 "AFA"
    xdotool key Tab
    xdotool type --delay 80 "123"
    click "$window" 315 391
    xdotool type --delay 80 "Isbjorn og fjeld"
    click "$window" 459 647
    sleep 2
    import -window root "$screenshot"
    log "Screenshot: $screenshot"
}

# The stamp typed by enter_stamp, as the collection's files hold it: "country|catalogue|
# number|motif", and the countries.
saved_stamp() {
    sqlite3 "$1/Data/Tmb_Mark.DB" \
        "SELECT Land || '|' || Katalog || '|' || Katalognr || '|' || Motiv FROM Tmb_Mark" 2>&1
    sqlite3 "$1/Data/Tmb_Land.db" "SELECT Land FROM Tmb_Land" 2>&1
}

# A window of Albumino's other than the main window $1, at least 600 pixels wide: the preview.
preview_window() {
    shown_windows | awk -v main="$1" '$1 != main && $2 >= 600 { print $1; exit }'
}

preview_shown() {
    [ -n "$(preview_window "$1")" ]
}

# The about box, "About Morvane Albumino ®".
about_window() {
    shown_windows | awk '$3 == "About" { print $1; exit }'
}

about_shown() {
    [ -n "$(about_window)" ]
}

# The windows of Windows' system information program.
system_information_shown() {
    [ -n "$(xdotool search --onlyvisible --classname '^msinfo32\.exe$' 2>/dev/null)" ]
}

# The print preview of the menu "Udskrivning" (Alt+U), taken and closed with Escape.
check_preview() {
    local window="$1"
    xdotool windowfocus --sync "$window" key alt+u 2>/dev/null || true
    if ! wait_for 30 preview_shown "$window"; then
        fail "program: no print preview from the menu Udskrivning"
        return
    fi
    sleep 3
    import -window root "$out/albumino-preview.png"
    log "Screenshot: $out/albumino-preview.png"
    xdotool windowfocus --sync "$(preview_window "$window")" key Escape 2>/dev/null || true
    if wait_for 20 not preview_shown "$window"; then
        pass "program: the menu Udskrivning shows the print preview, Escape closes it"
    else
        fail "program: the print preview does not close with Escape"
    fi
}

# The about box of the menu "Hjælp" (Alt+H, I), its system information button, and Escape.
# Windows' msinfo32.exe is what the button starts; Wine has one of its own, which shows an
# about window of Wine's, and a Wine without it is told rather than failed.
check_about() {
    local window="$1"
    choose_from_menu "$window" h i
    if ! wait_for 30 about_shown; then
        fail "program: no about box from the menu Hjælp"
        return
    fi
    sleep 2
    import -window root "$out/albumino-about.png"
    log "Screenshot: $out/albumino-about.png"
    local about
    about="$(about_window)"
    # The button after OK in the box's tab order.
    xdotool windowfocus --sync "$about" key Tab space 2>/dev/null || true
    if wait_for 20 system_information_shown; then
        sleep 1
        import -window root "$out/albumino-system-information.png"
        log "Screenshot: $out/albumino-system-information.png"
        pass "program: the about box's System Info... starts msinfo32.exe"
        timeout 60 wine64 taskkill /im msinfo32.exe >>"$out/taskkill.log" 2>&1 || true
        wait_for 20 not system_information_shown || true
    elif [ ! -f "$WINEPREFIX/drive_c/windows/system32/msinfo32.exe" ]; then
        log "This Wine has no msinfo32.exe: its start from the about box is not checked"
        # The program's message that it could not start it.
        xdotool key Return 2>/dev/null || true
    else
        fail "program: the about box's System Info... does not start msinfo32.exe"
        xdotool key Return 2>/dev/null || true
    fi
    xdotool windowfocus --sync "$about" key Escape 2>/dev/null || true
    if wait_for 20 not about_shown; then
        pass "program: the menu Hjælp shows the about box, Escape closes it"
    else
        fail "program: the about box does not close with Escape"
    fi
}

# What the program asked the desktop to open, one address a line: Wine's browser hands a page
# to the build machine's xdg-open, which for the program part is a stand-in that notes it.
opened_documents() {
    cat "$out/opened" 2>/dev/null || true
}

help_opened() {
    [ -n "$(opened_documents)" ]
}

# A stand-in for the desktop's xdg-open, first in the program's PATH, and the file type .html
# given to Wine's browser, as a browser owns it on Windows (Wine's prefix leaves it unowned
# when Internet Explorer's stand-in is left out).
prepare_help() {
    mkdir -p "$out/bin"
    printf '#!/bin/sh\necho "$@" >>"%s"\n' "$out/opened" >"$out/bin/xdg-open"
    chmod +x "$out/bin/xdg-open"
    rm -f "$out/opened"
    wine64 reg add 'HKCR\.html' /ve /d htmlfile /f >>"$out/wineboot.log" 2>&1 || true
}

# The help of the menu "Hjælp" (Alt+H, E): the desktop is asked to open the Danish help page
# of the program folder, through Windows' shell.
check_help() {
    local window="$1" trial="$2"
    choose_from_menu "$window" h e
    if ! wait_for 30 help_opened; then
        fail "program: the menu Hjælp's Emner i hjælp asks the desktop to open nothing"
        return
    fi
    local page expected
    page="$(opened_documents | head -n 1)"
    expected="file://$(realpath "$trial")/Help/Dansk/index.html"
    if [ "$page" = "$expected" ] && [ -f "$trial/Help/Dansk/index.html" ]; then
        pass "program: Emner i hjælp opens the help page through Windows' shell ($page)"
    else
        fail "program: Emner i hjælp opens $page, not $expected"
    fi
}

check_program() {
    local trial="$scratch/program"
    rm -rf "$trial"
    cp -r "$folder" "$trial"
    # With Danish regional settings, as the program's collectors have them: the amounts of the
    # window's screenshots in kroner with a decimal comma.
    prepare_help
    (cd "$trial" && PATH="$out/bin:$PATH" exec "${danish[@]}" wine64 albumino.exe \
        >"$out/albumino.log" 2>&1) &
    local first=$!
    # A first start shows the main window and, over it, the advice to read the guide, which
    # is taken and then answered with Enter as a collector would.
    if wait_for 120 message_shown; then
        local message
        message="$(first_start_message)"
        sleep 1
        import -window root "$out/albumino-first-start.png"
        log "Screenshot: $out/albumino-first-start.png"
        xdotool windowfocus --sync "$message" key Return 2>/dev/null || true
        if wait_for 20 not message_shown; then
            pass "program: the first start's message shows and closes with Enter"
        else
            fail "program: the first start's message does not close with Enter"
        fi
    else
        fail "program: no first start's message within two minutes"
    fi
    local window=""
    if wait_for 60 window_shown; then
        window="$(main_window)"
        pass "program: the main window shows ($(xdotool getwindowname "$window"))"
    else
        fail "program: no main window"
    fi
    # The nine tables of a first start.
    if wait_for 30 all_tables_in "$trial/Data"; then
        pass "program: the first start makes Data\\ with the nine tables"
    else
        fail "program: Data\\ holds $(tables_in "$trial/Data") of the nine tables"
    fi
    if [ -n "$window" ]; then
        # The window is given time to draw the stamp page before it is taken.
        sleep 3
        import -window root "$out/albumino-window.png"
        log "Screenshot: $out/albumino-window.png"
        enter_stamp "$window"
        check_preview "$window"
        check_about "$window"
        check_help "$window" "$trial"
    fi

    # A second start while the first runs ends by itself, soon.
    local second_started=$SECONDS status=0
    (cd "$trial" && timeout 60 "${danish[@]}" wine64 albumino.exe \
        >"$out/albumino-second.log" 2>&1) || status=$?
    if [ "$status" -eq 0 ] && kill -0 "$first" 2>/dev/null; then
        pass "program: a second start ends after $((SECONDS - second_started)) s," \
            "the first runs on"
    else
        fail "program: a second start ended with status $status" \
            "(124: still running after a minute)"
    fi

    if [ -n "$window" ]; then
        # A size of the collector's own, then the window closed as Windows closes it: a
        # WM_CLOSE from taskkill, which asks the program to close as the title bar's cross does.
        xdotool windowsize "$window" 900 650 2>/dev/null || true
        sleep 2
        local size
        size="$(xdotool getwindowgeometry "$window" 2>/dev/null |
            sed -n 's/.*Geometry: //p' || true)"
        local before
        before="$(stored_size "$trial")"
        timeout 60 wine64 taskkill /im albumino.exe >"$out/taskkill.log" 2>&1 || true
        if wait_for 60 not running "$first"; then
            local stored
            stored="$(stored_size "$trial")"
            if [[ "$stored" =~ ^[0-9]+x[0-9]+$ ]] && [ "$stored" != "$before" ]; then
                pass "program: the close stores the window's size ($stored, before $before;" \
                    "inside $size)"
            else
                fail "program: no new size stored at the close ($stored, before $before;" \
                    "inside $size)"
            fi
            local stamp expected
            stamp="$(saved_stamp "$trial")"
            expected="$(printf 'Grønland|AFA|123|Isbjorn og fjeld\nGrønland')"
            if [ "$stamp" = "$expected" ]; then
                pass "program: the country and the stamp typed are in Data\\Tmb_Land.db and" \
                    "Tmb_Mark.DB (${stamp//$'\n'/; })"
            else
                fail "program: Data\\ does not hold the country and the stamp typed:" \
                    "${stamp//$'\n'/; }"
            fi
        else
            fail "program: still running a minute after it was asked to close"
        fi
    fi
    kill "$first" 2>/dev/null || true
    wait "$first" 2>/dev/null || true
}

# Every record of every table file of a Data folder, one table after another, as SQLite dumps
# them: two folders with the same text hold the same collection.
dump_tables() {
    local file
    for file in "$1"/*.DB "$1"/*.db; do
        [ -f "$file" ] || continue
        echo "== $(basename "$file")"
        sqlite3 "$file" .dump
    done
}

# Compares a backup with the collection restored from it: every record of the nine tables and
# every picture. $1 names the direction in the results, $2 is the backup's folder and $3 the
# program folder it was restored into; their tables are dumped to $out/backup-$4.sql and
# $out/backup-$5.sql.
compare_restore() {
    local direction="$1" backup="$2" restored="$3"
    local made_dump="$out/backup-$4.sql" restored_dump="$out/backup-$5.sql"
    local differences=()
    dump_tables "$backup/Data" >"$made_dump"
    dump_tables "$restored/Data" >"$restored_dump"
    local tables
    tables="$(grep -c '^== ' "$made_dump" || true)"
    if ! cmp -s "$made_dump" "$restored_dump"; then
        differences+=("the tables (diff $made_dump $restored_dump)")
    fi
    local picture pictures=0
    for picture in "$backup/Billeder/"*; do
        [ -f "$picture" ] || continue
        pictures=$((pictures + 1))
        cmp -s "$picture" "$restored/Billeder/$(basename "$picture")" ||
            differences+=("Billeder/$(basename "$picture")")
    done
    local records
    records="$(grep -c '^INSERT INTO' "$made_dump" || true)"
    if [ ${#differences[@]} -eq 0 ] && [ "$tables" -eq 9 ] && [ "$pictures" -gt 0 ] &&
        [ "$records" -gt 0 ]; then
        pass "backup: $direction: $tables tables, $records records and $pictures pictures" \
            "the same"
    else
        fail "backup: $direction, different: ${differences[*]:-nothing}" \
            "($tables tables, $records records, $pictures pictures)"
    fi
}

check_backup() {
    local linux="$scratch/linux" windows="$scratch/windows"
    local windows_made="$scratch/windows-made" linux_restored="$scratch/linux-restored"
    rm -rf "$linux" "$windows" "$windows_made" "$linux_restored"
    rm -f "$out"/backup-*.sql
    if [ ! -f "$linux_build/CMakeCache.txt" ]; then
        log "Configuring the Linux build in $linux_build, as ./test.sh does"
        cmake -S "$source_dir" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
            -DALBUMINO_SANITIZE=ON -DALBUMINO_TESTS=ON -DALBUMINO_WERROR=ON >"$out/linux.log"
    fi
    if ! cmake --build "$linux_build" --parallel "$jobs" --target backupprobe \
        >>"$out/linux.log" 2>&1; then
        fail "backup: the Linux backupprobe does not build ($out/linux.log)"
        return
    fi
    local probe="$linux_build/tests/backupprobe" status

    # Made on Linux, restored under Wine.
    local backup
    if ! backup="$(QT_QPA_PLATFORM=offscreen "$probe" write "$linux" \
        2>"$out/backup-linux.log")"; then
        fail "backup: Linux did not write the backup ($out/backup-linux.log)"
    else
        status=0
        (cd "$scratch" && WINEPATH="$(windows_path "$folder")" \
            timeout 300 wine64 "$build_dir/tests/backupprobe.exe" restore \
            "$(windows_path "$backup")" "$(windows_path "$windows")" \
            >"$out/backup-windows.log" 2>&1) || status=$?
        if [ "$status" -ne 0 ]; then
            fail "backup: the restore under Wine ended with status $status" \
                "($out/backup-windows.log)"
        else
            compare_restore "a Linux backup restores under Wine" "$backup" "$windows" linux \
                windows
        fi
    fi

    # Made under Wine, restored on Linux. The probe names the backup's folder as Windows does
    # (Z:\...), on a line that ends in CR LF.
    status=0
    (cd "$scratch" && WINEPATH="$(windows_path "$folder")" \
        timeout 300 wine64 "$build_dir/tests/backupprobe.exe" write \
        "$(windows_path "$windows_made")" \
        >"$out/backup-windows-write.out" 2>"$out/backup-windows-write.log") || status=$?
    backup="$(tr -d '\r' <"$out/backup-windows-write.out" | tail -n 1)"
    if [ "$status" -ne 0 ] || [[ "$backup" != [Zz]:\\* ]]; then
        fail "backup: Wine did not write the backup (status $status, folder '$backup';" \
            "$out/backup-windows-write.log)"
        return
    fi
    backup="${backup:2}"
    backup="${backup//\\//}"
    if [ ! -d "$backup" ]; then
        fail "backup: the backup Wine names, $backup, is not there"
        return
    fi
    if ! QT_QPA_PLATFORM=offscreen "$probe" restore "$backup" "$linux_restored" \
        >"$out/backup-linux-restore.log" 2>&1; then
        fail "backup: the restore on Linux failed ($out/backup-linux-restore.log)"
        return
    fi
    compare_restore "a backup made under Wine restores on Linux" "$backup" "$linux_restored" \
        windows-made linux-restored
    # Both systems were given the same collection to write: what Windows stored of its text,
    # amounts and dates must be what Linux stored, not merely survive the trip back.
    if [ -f "$out/backup-linux.sql" ] && [ -s "$out/backup-windows-made.sql" ]; then
        if cmp -s "$out/backup-linux.sql" "$out/backup-windows-made.sql"; then
            pass "backup: the collection written under Wine is the one written on Linux"
        else
            fail "backup: the collection written under Wine differs from Linux's" \
                "(diff $out/backup-linux.sql $out/backup-windows-made.sql)"
        fi
    fi
}

# An Albumino window whose title matches the extended regular expression $1 (the main window's
# dialogs and messages are windows of their own).
titled_window() {
    shown_windows | awk -v title="$1" '{
        id = $1
        sub(/^[^ ]* [^ ]* /, "")
        if ($0 ~ title) { print id; exit }
    }'
}

titled_shown() {
    [ -n "$(titled_window "$1")" ]
}

# Chooses the command at place $2 (1 the first) of the menu Funktioner (Alt+F) of the main
# window $1, by the arrow keys: the menu opens with its first command marked.
choose_function() {
    xdotool windowfocus --sync "$1" key alt+f 2>/dev/null || true
    sleep 1
    local down
    for ((down = 1; down < $2; down++)); do
        xdotool key Down 2>/dev/null || true
        sleep 0.2
    done
    xdotool key Return 2>/dev/null || true
}

# Windows' folder dialog (Wine's own) titled $1 answered with the folder $2, typed into its
# name field, and taken into $out/$3.png first. Returns non-zero when no such dialog shows.
# Wine titles the dialog "Select Folder" whatever title the program gives it.
answer_folder_dialog() {
    local dialog
    if ! wait_for 30 titled_shown "$1"; then
        log "The windows shown: $(shown_windows | tr '\n' ';')"
        import -window root "$out/$3.png"
        return 1
    fi
    dialog="$(titled_window "$1")"
    sleep 1
    xdotool windowfocus --sync "$dialog" key ctrl+a 2>/dev/null || true
    xdotool type --delay 40 "$(windows_path "$2")"
    sleep 0.5
    import -window root "$out/$3.png"
    log "Screenshot: $out/$3.png"
    xdotool key Return 2>/dev/null || true
    wait_for 20 not titled_shown "$1"
}

# The stamps of a collection's Data folder as "country|catalogue|number", one a line in the
# order of their numbers.
stamps_in() {
    sqlite3 "$1/Tmb_Mark.DB" \
        "SELECT Land || '|' || Katalog || '|' || Katalognr FROM Tmb_Mark ORDER BY Num" 2>&1
}

# The message box the program shows: a window narrower than the main window's 600 pixels,
# titled Information or, for an error, Albumino. The progress window of a backup or restore has
# the error box's title too, but is lower than any message box: a label, a bar and a button
# in 90 pixels, where a box has its icon and text above its button.
message_box() {
    local id width title height
    while read -r id width title; do
        [ "$width" -lt 600 ] && [[ "$title" =~ ^(Information|Albumino)$ ]] || continue
        height="$(xdotool getwindowgeometry "$id" 2>/dev/null |
            sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')"
        if [ "${height:-0}" -ge 100 ]; then
            echo "$id"
            return
        fi
    done < <(shown_windows)
}

message_box_shown() {
    [ -n "$(message_box)" ]
}

# Answers the message box the program shows next with Enter, after taking it into $out/$1.png;
# a box titled Information is the program's report, any other one an error. Prints the title.
answer_message() {
    local message
    if ! wait_for 60 message_box_shown; then
        echo "none"
        return
    fi
    message="$(message_box)"
    sleep 1
    import -window root "$out/$1.png"
    log "Screenshot: $out/$1.png" >&2
    xdotool getwindowname "$message" 2>/dev/null || echo "?"
    xdotool windowfocus --sync "$message" key Return 2>/dev/null || true
    wait_for 20 not message_box_shown || true
}

# A backup taken and restored through the window while the program has the collection open,
# as a collector does it: Funktioner > Sikkerhedskopi... into the program's backup folder, a
# stamp typed, then Funktioner > Gendan sikkerhedskopi..., the backup chosen in the table,
# confirmed. On Windows no file that is open can be moved, so this is where the program must
# close everything before the folders are swapped, and open the restored files afterwards.
# Wine moves such a folder all the same: that nothing stays open is checked on Linux
# (tst_collection), and a refusal is made here with a file in the way of the swap.
check_restore() {
    local trial="$scratch/restore" backups
    backups="$trial/Sikkerhedskopier"
    rm -rf "$trial"
    cp -r "$folder" "$trial"
    # A collection of three stamps in three countries, with pictures, as the backup part's
    # probe writes it; the probe's own backup goes, so that the window makes every backup.
    local status=0
    (cd "$scratch" && WINEPATH="$(windows_path "$folder")" \
        timeout 300 wine64 "$build_dir/tests/backupprobe.exe" write "$(windows_path "$trial")" \
        >"$out/restore-probe.log" 2>&1) || status=$?
    if [ "$status" -ne 0 ] || [ "$(stamps_in "$trial/Data" | wc -l)" -ne 3 ]; then
        fail "restore: the probe did not write the collection (status $status;" \
            "$out/restore-probe.log)"
        return
    fi
    rm -rf "$backups"
    local before
    before="$(stamps_in "$trial/Data")"
    (cd "$trial" && exec "${danish[@]}" wine64 albumino.exe >"$out/albumino-restore.log" 2>&1) &
    local program=$!
    local window=""
    if wait_for 120 window_shown; then
        window="$(main_window)"
    else
        fail "restore: no main window on the probe's collection"
        kill "$program" 2>/dev/null || true
        return
    fi
    sleep 3
    import -window root "$out/albumino-restore-before.png"
    log "Screenshot: $out/albumino-restore-before.png"

    # The backup, into the program's backup folder.
    mkdir -p "$backups"
    choose_function "$window" 7
    if ! answer_folder_dialog "^(Select Folder|.*mappe til sikkerhedskopier)$" "$backups" \
        albumino-backup-folder; then
        fail "restore: no folder dialog from Funktioner > Sikkerhedskopi..."
    fi
    local answer made
    answer="$(answer_message albumino-backup-made)"
    made="$(find "$backups" -mindepth 2 -maxdepth 2 -name manifest.json -printf '%h\n')"
    if [ "$answer" = "Information" ] && [ "$(echo "$made" | grep -c .)" -eq 1 ] &&
        [ "$(stamps_in "$made/Data")" = "$before" ]; then
        pass "restore: Funktioner > Sikkerhedskopi... backs the open collection up" \
            "($(basename "$made"))"
    else
        fail "restore: no backup from the window (message: $answer; backups: ${made:-none})"
        taskkill_program "$program"
        return
    fi

    # The collection changes: a country and a stamp more than the backup has.
    enter_stamp "$window" albumino-restore-typed
    local typed
    typed="$(stamps_in "$trial/Data")"
    if [ "$(echo "$typed" | grep -c .)" -ne 4 ]; then
        fail "restore: the stamp typed before the restore is not saved: ${typed//$'\n'/; }"
    fi

    # The restore, from the same folder: the table of backups, its one row, the confirmation.
    choose_function "$window" 8
    if ! answer_folder_dialog "^(Select Folder|.*mappen med sikkerhedskopierne)$" "$backups" \
        albumino-restore-folder; then
        fail "restore: no folder dialog from Funktioner > Gendan sikkerhedskopi..."
    fi
    if wait_for 30 titled_shown '^Gendan sikkerhedskopi$'; then
        sleep 1
        import -window root "$out/albumino-restore-choice.png"
        log "Screenshot: $out/albumino-restore-choice.png"
        xdotool windowfocus --sync "$(titled_window '^Gendan sikkerhedskopi$')" key Return \
            2>/dev/null || true
    else
        fail "restore: no table of backups"
    fi
    if wait_for 30 titled_shown '^Bekr'; then
        sleep 1
        import -window root "$out/albumino-restore-confirm.png"
        log "Screenshot: $out/albumino-restore-confirm.png"
        xdotool windowfocus --sync "$(titled_window '^Bekr')" key Return 2>/dev/null || true
    else
        fail "restore: no confirmation before the restore"
    fi
    answer="$(answer_message albumino-restore-done)"
    local restored kept
    restored="$(stamps_in "$trial/Data")"
    # The collection as it was: the newest backup, with the stamp typed.
    kept="$(find "$backups" -mindepth 2 -maxdepth 2 -name manifest.json -printf '%h\n' |
        grep -vxF "$made" || true)"
    local picture pictures=0 differing=()
    for picture in "$made/Billeder/"*; do
        [ -f "$picture" ] || continue
        pictures=$((pictures + 1))
        cmp -s "$picture" "$trial/Billeder/$(basename "$picture")" ||
            differing+=("$(basename "$picture")")
    done
    if [ "$answer" = "Information" ] && [ "$restored" = "$before" ] && [ "$pictures" -gt 0 ] &&
        [ ${#differing[@]} -eq 0 ]; then
        pass "restore: Funktioner > Gendan sikkerhedskopi... restores the backup while the" \
            "collection is open (Data\\ holds its $(echo "$restored" | grep -c .) stamps," \
            "Billeder\\ its $pictures pictures)"
    else
        fail "restore: the restore through the window (message: $answer) left Data\\ with:" \
            "${restored//$'\n'/; }; pictures differing: ${differing[*]:-none} of $pictures"
    fi
    if [ "$(echo "$kept" | grep -c .)" -eq 1 ] && [ "$(stamps_in "$kept/Data")" = "$typed" ]; then
        pass "restore: the collection as it was is kept in Sikkerhedskopier\\$(basename "$kept")"
    else
        fail "restore: the collection as it was is not kept whole (backups besides the one" \
            "restored: ${kept:-none})"
    fi
    local leftover
    leftover="$(find "$trial" -maxdepth 1 -name '.*' -printf '%f ')"
    [ -z "$leftover" ] || fail "restore: left beside the collection: $leftover"
    sleep 2
    import -window root "$out/albumino-restored.png"
    log "Screenshot: $out/albumino-restored.png"

    # A restore whose folder Windows refuses to move (as it refuses one with a file another
    # program holds open) is reported, and leaves the collection as it was: here a file in the
    # way of the pictures' folder, which the swap moves aside after the data folder.
    local blocker="$trial/.Billeder-replaced"
    echo "in the way" >"$blocker"
    choose_function "$window" 8
    answer_folder_dialog "^(Select Folder|.*mappen med sikkerhedskopierne)$" "$backups" \
        albumino-refused-folder || true
    if wait_for 30 titled_shown '^Gendan sikkerhedskopi$'; then
        xdotool windowfocus --sync "$(titled_window '^Gendan sikkerhedskopi$')" key Return \
            2>/dev/null || true
    fi
    if wait_for 30 titled_shown '^Bekr'; then
        xdotool windowfocus --sync "$(titled_window '^Bekr')" key Return 2>/dev/null || true
    fi
    answer="$(answer_message albumino-restore-refused)"
    rm -f "$blocker"
    leftover="$(find "$trial" -maxdepth 1 -name '.*' -printf '%f ')"
    if [ "$answer" = "Albumino" ] && [ "$(stamps_in "$trial/Data")" = "$before" ] &&
        [ -z "$leftover" ]; then
        pass "restore: a folder that cannot be moved is reported and the collection stays" \
            "as it was"
    else
        fail "restore: a folder that cannot be moved (message: $answer) left Data\\ with:" \
            "$(stamps_in "$trial/Data" | tr '\n' ';') and beside it: ${leftover:-nothing}"
    fi

    # The program goes on, on the restored files: the stamp typed again is saved there.
    enter_stamp "$window" albumino-restored-typed
    taskkill_program "$program"
    local after expected
    after="$(stamps_in "$trial/Data")"
    expected="$(printf '%s\n%s' "$before" "$(echo "$typed" | tail -n 1)")"
    if [ "$after" = "$expected" ] &&
        [ "$(sqlite3 "$trial/Data/Tmb_Land.db" "SELECT COUNT(*) FROM Tmb_Land" 2>&1)" = 4 ]; then
        pass "restore: a stamp typed after the restore is saved into the restored Data\\"
    else
        fail "restore: after the restore, Data\\ holds: ${after//$'\n'/; }"
    fi
}

# Closes the program $1 as Windows closes it (taskkill's WM_CLOSE), and waits for its end.
taskkill_program() {
    timeout 60 wine64 taskkill /im albumino.exe >>"$out/taskkill.log" 2>&1 || true
    wait_for 60 not running "$1" || kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

main() {
    local parts=("$@")
    [ ${#parts[@]} -gt 0 ] || parts=(installer suites program backup restore)
    if [ ! -f "$folder/albumino.exe" ]; then
        echo "No program folder in $folder: run scripts/windows/build.sh first." >&2
        return 1
    fi
    mkdir -p "$out" "$scratch"
    local started=$SECONDS
    trap stop_display EXIT
    start_display
    make_danish_locale
    local part
    for part in "${parts[@]}"; do
        case "$part" in
            installer) check_installer ;;
            suites) check_suites ;;
            program) check_program ;;
            backup) check_backup ;;
            restore) check_restore ;;
            *)
                echo "Unknown part: $part" >&2
                return 2
                ;;
        esac
    done
    echo
    echo "The Windows build under Wine, in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s:"
    printf '  %s\n' "${results[@]}"
    return "$failed"
}

main "$@"
