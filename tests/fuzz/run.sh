#!/usr/bin/env bash
# Usage: run.sh [jpeg|pictureformats|language|filter|formshape|paradox|manifest|csv|xlsx]
#        [SECONDS]
# Builds a libFuzzer target (default jpeg) into build-fuzz/ and runs it for SECONDS (default
# 600) in one process, starting from its seed corpus. Crash, timeout and out-of-memory inputs
# are left in the target's findings folder; the fuzzer stops at the first.
set -euo pipefail

target=jpeg
if [ $# -gt 0 ] && ! [[ $1 =~ ^[0-9]+$ ]]; then
    target=$1
    shift
fi
seconds=${1:-600}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-fuzz

case $target in
jpeg)
    seeds=$here/corpus-jpeg corpus=$build/corpus-jpeg
    findings=$build/findings-jpeg log=$build/fuzz-jpeg.log
    max_len=65536
    ;;
pictureformats)
    seeds=$here/corpus-pictureformats corpus=$build/corpus-pictureformats
    findings=$build/findings-pictureformats log=$build/fuzz-pictureformats.log
    max_len=65536
    ;;
language)
    seeds=$here/corpus-language corpus=$build/corpus-language
    findings=$build/findings-language log=$build/fuzz-language.log
    # Language files are small, and no text is longer than 4,096 characters.
    max_len=4096
    ;;
filter)
    seeds=$here/corpus-filter corpus=$build/corpus-filter
    findings=$build/findings-filter log=$build/fuzz-filter.log
    # Filters are typed by hand; 4 KB still holds chains and nestings past the parser's limits.
    max_len=4096
    ;;
formshape)
    seeds=$here/corpus-formshape corpus=$build/corpus-formshape
    findings=$build/findings-formshape log=$build/fuzz-formshape.log
    max_len=4096
    ;;
paradox)
    seeds=$here/corpus-paradox corpus=$build/corpus-paradox
    findings=$build/findings-paradox log=$build/fuzz-paradox.log
    # A small table with a memo file: header, descriptors, a few blocks and memo blocks.
    max_len=65536
    ;;
manifest)
    seeds=$here/corpus-manifest corpus=$build/corpus-manifest
    findings=$build/findings-manifest log=$build/fuzz-manifest.log
    max_len=65536
    ;;
csv)
    seeds=$here/corpus-csv corpus=$build/corpus-csv
    findings=$build/findings-csv log=$build/fuzz-csv.log
    max_len=16384
    ;;
xlsx)
    seeds=$here/corpus-xlsx corpus=$build/corpus-xlsx
    findings=$build/findings-xlsx log=$build/fuzz-xlsx.log
    max_len=65536
    ;;
*)
    echo "usage: $0 [jpeg|pictureformats|language|filter|formshape|paradox|manifest|csv|xlsx] [SECONDS]" >&2
    exit 2
    ;;
esac
dict=$build/$target.dict

# shellcheck source=../../scripts/setup.sh
source "$root/scripts/setup.sh"
albumino_packages+=(clang-14 libclang-rt-14-dev)
albumino_install_missing

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" --target "fuzz_$target"

# The seeds stay untouched; the fuzzer adds what it finds to a working copy.
mkdir -p "$corpus" "$findings"
if [ -d "$seeds" ]; then
    cp "$seeds"/* "$corpus/"
fi

rm -f "$dict"
case $target in
jpeg)
    # JPEG markers and tags, for mutations that the decoder's own branches cannot guide: the
    # system libjpeg is not instrumented, so the coverage seen is that of jpegimage.cpp alone.
    cat >"$dict" <<'DICT'
soi="\xff\xd8"
eoi="\xff\xd9"
sof0="\xff\xc0"
sof1="\xff\xc1"
sof2="\xff\xc2"
sof9="\xff\xc9"
sof10="\xff\xca"
dht="\xff\xc4"
dac="\xff\xcc"
dqt="\xff\xdb"
dri="\xff\xdd"
sos="\xff\xda"
rst0="\xff\xd0"
rst7="\xff\xd7"
app0="\xff\xe0"
app14="\xff\xee"
com="\xff\xfe"
jfif="JFIF\x00"
adobe="Adobe"
DICT
    ;;
pictureformats)
    # The formats' signatures and the EXIF segment's parts, which the readers in Qt's
    # plugins and in libjpeg cannot guide mutations to.
    cat >"$dict" <<'DICT'
soi="\xff\xd8"
sos="\xff\xda"
app1="\xff\xe1"
exif="Exif\x00\x00"
intel="II\x2a\x00\x08\x00\x00\x00"
motorola="MM\x00\x2a\x00\x00\x00\x08"
orientation_le="\x12\x01\x03\x00\x01\x00\x00\x00"
orientation_be="\x01\x12\x00\x03\x00\x00\x00\x01"
png="\x89PNG\x0d\x0a\x1a\x0a"
ihdr="IHDR"
idat="IDAT"
iend="IEND"
trns="tRNS"
bmp="BM"
riff="RIFF"
webp="WEBP"
vp8="VP8 "
vp8l="VP8L"
vp8x="VP8X"
alph="ALPH"
DICT
    ;;
language)
    # The file's punctuation and the value escapes, so that mutations build whole lines.
    cat >"$dict" <<'DICT'
crlf="\x0d\x0a"
main="[MainForm]"
general="[General Settings]"
open="["
close="]"
equals="="
quote="\x22"
quotes="\x22\x22"
cr="#13"
lf="#10"
escape="\x22#13#10\x22"
comma=","
comment=";"
nul="\x00"
bom="\xef\xbb\xbf"
euro="\x80"
caption=".Caption="
hints=".Hints="
DICT
    ;;
filter)
    # The words, operators and quoting of the language and the target's field names.
    cat >"$dict" <<'DICT'
and=" and "
or=" or "
not="not "
and_upper=" AND "
or_upper=" OR "
eq="="
ne="<>"
lt="<"
le="<="
gt=">"
ge=">="
open="("
close=")"
quote="'"
quotes="''"
bracket_open="["
bracket_close="]"
land="Land"
katalog="Katalog"
nr="Nr"
aarstal="Aarstal"
pris="Pris"
datum="[Geb. Datum]"
groesse="Gr\xc3\xb6\xc3\x9fe"
zoll="[Zoll\x22Ma\xc3\x9f]"
select="Select"
id="_id"
ivoire="'C\xc3\xb4te d''Ivoire'"
fraction=".5"
decimal="1.25"
huge="99999999999999999999"
DICT
    ;;
paradox)
    # Header values that steer the reader: file types, versions, code pages, block sizes,
    # field types and the memo blocks' type bytes.
    cat >"$dict" <<'DICT'
indexed="\x00"
plain="\x02"
version7="\x0c"
version4="\x05"
cp1252="\xe4\x04"
cp850="\x52\x03"
cp865="\x61\x03"
alpha="\x01\x1e"
short="\x03\x02"
long="\x04\x04"
money="\x05\x08"
memo="\x0c\xfa"
blob="\x0d\x0a"
autoinc="\x16\x04"
single="\xff"
suballocated="\x03\x01\x00"
bigblock="\x02\x02\x00"
DICT
    ;;
csv)
    # Separators, quotes, line ends, byte-order marks and the export's formula mark.
    cat >"$dict" <<'DICT'
semicolon=";"
comma=","
tab="\x09"
quote="\x22"
quotes="\x22\x22"
crlf="\x0d\x0a"
cr="\x0d"
lf="\x0a"
bom="\xef\xbb\xbf"
utf16="\xff\xfe"
mark="\x22'="
apostrophes="''+"
euro="\x80"
ae="\xc3\xa6"
DICT
    ;;
xlsx)
    # The sheet's elements and attributes; the zip layer's signatures.
    cat >"$dict" <<'DICT'
row="<row r=\x221\x22>"
row_end="</row>"
cell="<c r=\x22B2\x22"
cell_end="</c>"
shared=" t=\x22s\x22"
inline=" t=\x22inlineStr\x22"
string=" t=\x22str\x22"
boolean=" t=\x22b\x22"
date_type=" t=\x22d\x22"
error=" t=\x22e\x22"
style=" s=\x221\x22"
value="<v>"
value_end="</v>"
inline_string="<is><t>"
text_end="</t></is>"
phonetic="<rPh><t>"
far_column="XFD1048576"
day="45000"
entity="&amp;"
character="&#x1F600;"
cdata="<![CDATA["
comment="<!--"
prefix="x:"
local="PK\x03\x04"
central="PK\x01\x02"
end="PK\x05\x06"
DICT
    ;;
esac
dict_option=()
if [ -f "$dict" ]; then
    dict_option=(-dict="$dict")
fi

set +e
"$build/fuzz_$target" "$corpus" \
    -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout=10 \
    "${dict_option[@]}" -print_final_stats=1 -artifact_prefix="$findings/" \
    2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e

echo "executions: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')"
echo "exec/s:     $(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')"
echo "corpus:     $(find "$corpus" -type f | wc -l) files"
echo "findings:   $(find "$findings" -type f | wc -l) files in $findings"
exit "$status"
