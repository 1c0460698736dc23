#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets name_index, media_folders, diskvik,
# kabvik and fact_readers with real tools and the programs' own writers:
#   fuzz/make-seeds.sh BUILD_BIN_DIR
# (the folder holding dorv-cli; needs xorriso, gcab, python3, ImageMagick's
# convert, exiftool and ffmpeg). The seeds are
# kept in fuzz/corpus/<name>/; run this again after a format changes.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A small tree to catalogue, pack and image: names with accents and spaces,
# nested folders, an empty file.
tree=$work/tree
mkdir -p "$tree/Photos/2024 Summer" "$tree/Docs/Café" "$tree/empty"
echo "beach" >"$tree/Photos/2024 Summer/beach.jpg"
echo "report" >"$tree/Docs/Report.TXT"
echo "notes" >"$tree/Docs/Café/notes.txt"
: >"$tree/Docs/blank.txt"

# diskvik: ISO 9660 images with Joliet and with Rock Ridge names.
out=fuzz/corpus/diskvik
mkdir -p "$out"
xorriso -as mkisofs -quiet -no-pad -J -V "TREE_JOLIET" -o "$out/joliet.iso" "$tree" 2>/dev/null
xorriso -as mkisofs -quiet -no-pad -R -V "TREE_RR" -o "$out/rockridge.iso" "$tree" 2>/dev/null

# kabvik: cabinets, one flat and one with folders, one compressed.
out=fuzz/corpus/kabvik
mkdir -p "$out"
(cd "$tree" && gcab -c "$work/flat.cab" Docs/Report.TXT Docs/blank.txt)
(cd "$tree" && gcab -c -z "$work/tree.cab" "Photos/2024 Summer/beach.jpg" Docs/Report.TXT \
  "Docs/Café/notes.txt")
cp "$work/flat.cab" "$work/tree.cab" "$out/"

# name_index and media_folders: catalogs written by dorv-cli, two medias (one
# taken from a folder inside its volume, so the side file has a line).
data=$work/data
mkdir -p "$data"
"$bin/dorv-cli" --data "$data" new-catalog Seeds >/dev/null
"$bin/dorv-cli" --data "$data" add --name Photos Seeds "$tree/Photos" >/dev/null
"$bin/dorv-cli" --data "$data" add --name Whole Seeds "$tree" >/dev/null
"$bin/dorv-cli" --data "$data" index Seeds >/dev/null
base=$data/Catalogs/Seeds
out=fuzz/corpus/media_folders
mkdir -p "$out"
[ -f "$base.folders" ] && cp "$base.folders" "$out/two_medias.folders"
printf 'Dorv media folders 1\n1a2b-3c4d;Disc%%3B1;Photos/2024 Summer\n0000-0000;Old;\n' \
  >"$out/escaped.folders"
# The name index's input (fuzz/name_index_fuzzer.cpp): flags, a word, the
# catalog's three files with their lengths, the index.
out=fuzz/corpus/name_index
mkdir -p "$out"
python3 - "$base" "$out" <<'PY'
import struct, sys
base, out = sys.argv[1], sys.argv[2]
parts = [open(base + ext, "rb").read() for ext in (".cat", ".tre", ".dat")]
idx = open(base + ".idx", "rb").read()
def seed(name, flags, word):
    body = bytes([flags, len(word)]) + word
    for p in parts:
        body += struct.pack("<I", len(p)) + p
    open(f"{out}/{name}", "wb").write(body + idx)
seed("as_written", 0, b"report")
seed("resealed", 1, b"cafe")
seed("rebuilt", 2, b"not")
PY
# fact_readers: small pictures, songs and films with their metadata, made by
# the tools whose figures the readers must agree with.
out=fuzz/corpus/fact_readers
mkdir -p "$out"
convert -size 24x16 gradient:red-blue "$out/photo.jpg"
exiftool -q -overwrite_original -Make=Pentax -Model="Pentax K-1" -Orientation#=6 \
  "-DateTimeOriginal=2019:07:14 12:30:05" -GPSLatitude=48.85 -GPSLatitudeRef=N \
  -GPSLongitude=2.35 -GPSLongitudeRef=E "$out/photo.jpg"
convert -size 16x16 xc:green "$out/plain.png"
convert -size 16x16 xc:blue -compress none "$out/plain.tif"
tags=(-metadata artist=Piaf -metadata album=Best -metadata title=Rose -metadata track=3
      -metadata date=1960 -metadata genre=Chanson)
ffmpeg -v error -f lavfi -i sine=duration=0.2 "${tags[@]}" -b:a 32k "$out/song.mp3"
ffmpeg -v error -f lavfi -i sine=duration=0.2 "${tags[@]}" "$out/song.flac"
ffmpeg -v error -f lavfi -i sine=duration=0.2 "${tags[@]}" -c:a libvorbis "$out/song.ogg"
ffmpeg -v error -f lavfi -i testsrc=size=32x24:rate=5:duration=0.4 -c:v mpeg4 "$out/film.mp4"
ffmpeg -v error -f lavfi -i testsrc=size=32x24:rate=5:duration=0.4 -c:v mpeg4 "$out/film.mkv"
# Hostile ones: a picture cut off in its Exif block, a tag claiming 256 MB.
head -c 300 "$out/photo.jpg" >"$out/cut.jpg"
printf 'ID3\004\000\000\177\177\177\177xxxxxxxx' >"$out/huge-tag.mp3"
ls -l fuzz/corpus/diskvik fuzz/corpus/kabvik fuzz/corpus/media_folders fuzz/corpus/name_index \
  fuzz/corpus/fact_readers
