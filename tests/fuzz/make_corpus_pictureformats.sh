#!/usr/bin/env bash
# Writes the seeds of fuzz_pictureformats into corpus-pictureformats/ with ImageMagick: tiny
# pictures in each format the program brings in, with and without transparency, and JPEGs
# with an EXIF orientation in either byte order.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=$here/corpus-pictureformats
mkdir -p "$out"
cd "$out"
picture=(-size 12x8 gradient:'#c03020-#2040d0')
clear=(-size 12x8 gradient:'#c0302080-#2040d0ff')
strip=(-strip -define png:exclude-chunks=date,time)
convert "${picture[@]}" "${strip[@]}" png24:rgb.png
convert "${clear[@]}" "${strip[@]}" png32:alpha.png
convert "${picture[@]}" "${strip[@]}" -colorspace Gray png:grey.png
convert "${picture[@]}" "${strip[@]}" -colors 4 png8:palette.png
convert "${picture[@]}" "${strip[@]}" bmp3:rgb.bmp
convert "${clear[@]}" "${strip[@]}" bmp:alpha.bmp
convert "${picture[@]}" "${strip[@]}" -compress lzw tiff:rgb.tif
convert "${clear[@]}" "${strip[@]}" -compress none tiff:alpha.tif
convert "${picture[@]}" "${strip[@]}" -compress jpeg tiff:jpeg.tif
convert "${picture[@]}" "${strip[@]}" -compress zip tiff:deflate.tif
convert "${picture[@]}" "${strip[@]}" -quality 50 webp:lossy.webp
convert "${clear[@]}" "${strip[@]}" -define webp:lossless=true webp:alpha.webp
convert "${picture[@]}" "${strip[@]}" -quality 80 jpg:plain.jpg
convert "${picture[@]}" "${strip[@]}" -quality 80 -interlace JPEG jpg:progressive.jpg
# EXIF orientations written into the plain JPEG: 6 in Intel's byte order, 8 in Motorola's.
python3 - <<'PY'
import struct
data = open("plain.jpg", "rb").read()
for name, order, mark, orientation in (("exif-little", "<", b"II", 6), ("exif-big", ">", b"MM", 8)):
    tiff = mark + struct.pack(order + "HI", 42, 8) + struct.pack(order + "H", 1)
    tiff += struct.pack(order + "HHIHH", 0x0112, 3, 1, orientation, 0) + struct.pack(order + "I", 0)
    segment = b"Exif\0\0" + tiff
    app1 = b"\xff\xe1" + struct.pack(">H", len(segment) + 2) + segment
    open(name + ".jpg", "wb").write(b"\xff\xd8" + app1 + data[2:])
PY
ls -l "$out"
