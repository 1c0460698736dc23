#!/usr/bin/env bash
# Metadata and thumbnails benchmark, side by side in one run on every core:
#
#   bench/metadata/run.sh [PHOTOS [SONGS [FILMS [CAMERA]]]]
#                                    (default 10000 photos, 2000 songs, 100 films,
#                                     10000 camera-size JPEGs)
#
# Makes the media with the real tools (ImageMagick's convert, exiftool,
# ffmpeg) in MEDIA_DIR (default $TMPDIR/dorv-metadata-media; kept, so a
# second run skips this): a tree of PHOTOS tagged photos (800 x 600, Exif
# camera, date, lens and GPS), SONGS tagged songs (MP3, FLAC, Ogg, M4A) and
# FILMS films (MP4, MKV, WebM), and a tree of CAMERA camera-size JPEGs
# (4000 x 3000). A few distinct files of each kind are made and copied under
# other names. Then, warm, the median of RUNS (default 3) of:
#   metadata:   exiftool -fast2 -j -r TREE   against
#               dorv-cli add --metadata      (target <= 0.2 x)
#   thumbnails: vipsthumbnail -s 256 on every core (xargs -P nproc)  against
#               dorv-cli add --thumbnails    (target <= 1.0 x)
# and the side store's size per thousand photos (facts alone, and with
# thumbnails). The fact search over 1,000,000 files is build/bin/bench_facts.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../common.sh"
PHOTOS=${1:-10000}
SONGS=${2:-2000}
FILMS=${3:-100}
CAMERA=${4:-10000}
RUNS=${RUNS:-3}
BIN=${DORV_BIN:-$HERE/../../build/bin}
CLI=$BIN/dorv-cli
[ -x "$CLI" ] || { echo "dorv-cli not found in $BIN (set DORV_BIN)" >&2; exit 2; }
for tool in convert exiftool ffmpeg vipsthumbnail; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done
CORES=$(nproc)
MEDIA_DIR=${MEDIA_DIR:-${TMPDIR:-/tmp}/dorv-metadata-media}
TREE=$MEDIA_DIR/tree-$PHOTOS-$SONGS-$FILMS
CAM=$MEDIA_DIR/camera-$CAMERA
WORK=$(mktemp -d "${TMPDIR:-/tmp}/dorv-metadata-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# copies SOURCE... to COUNT files named DIR/PREFIX<n>.<ext of the source>,
# taking the sources in turn, 500 to a folder.
copies() {
  local dir=$1 prefix=$2 count=$3
  shift 3
  local sources=("$@") i
  for ((i = 0; i < count; i++)); do
    local src=${sources[i % ${#sources[@]}]}
    local sub=$dir/$((i / 500))
    [ -d "$sub" ] || mkdir -p "$sub"
    cp "$src" "$sub/$prefix$i.${src##*.}"
  done
}

make_tree() {
  local base=$MEDIA_DIR/base
  mkdir -p "$base" "$TREE.part"
  local i
  for i in 0 1 2 3 4 5 6 7; do
    convert -size 800x600 "gradient:rgb($((i * 30)),40,90)-rgb(250,$((i * 25)),20)" \
      -quality 88 "$base/photo$i.jpg"
    exiftool -q -overwrite_original -Make=Pentax "-Model=Pentax K-$i" \
      "-DateTimeOriginal=2019:07:1$i 12:30:05" "-LensModel=smc PENTAX-DA $((i + 1))0mm" \
      -Orientation#=1 -GPSLatitude=48.85 -GPSLatitudeRef=N -GPSLongitude=2.35 \
      -GPSLongitudeRef=E "$base/photo$i.jpg"
  done
  local tags=(-metadata artist=Piaf -metadata album=Best -metadata title=Song -metadata track=3
              -metadata date=1960 -metadata genre=Chanson)
  ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=30 "${tags[@]}" -b:a 128k "$base/song0.mp3"
  ffmpeg -v error -y -f lavfi -i sine=frequency=330:duration=30 "${tags[@]}" "$base/song1.flac"
  ffmpeg -v error -y -f lavfi -i sine=frequency=220:duration=30 "${tags[@]}" -c:a libvorbis "$base/song2.ogg"
  ffmpeg -v error -y -f lavfi -i sine=frequency=550:duration=30 "${tags[@]}" -c:a aac "$base/song3.m4a"
  ffmpeg -v error -y -f lavfi -i testsrc=size=640x360:rate=25:duration=10 -c:v libx264 \
    -pix_fmt yuv420p "$base/film0.mp4"
  ffmpeg -v error -y -f lavfi -i testsrc=size=640x360:rate=25:duration=10 -c:v mpeg4 "$base/film1.mkv"
  ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=10 -c:v libvpx \
    "$base/film2.webm"
  copies "$TREE.part/photos" IMG_ "$PHOTOS" "$base"/photo*.jpg
  copies "$TREE.part/music" track "$SONGS" "$base"/song*
  copies "$TREE.part/films" clip "$FILMS" "$base"/film*
  mv "$TREE.part" "$TREE"
}

make_camera() {
  local base=$MEDIA_DIR/cambase
  mkdir -p "$base" "$CAM.part"
  local i
  for i in 0 1 2 3; do
    # Noise over a gradient: camera pictures compress to a few megabytes,
    # not to the few kilobytes of a flat gradient.
    convert -size 4000x3000 "gradient:rgb($((i * 60)),90,40)-rgb(30,$((200 - i * 40)),240)" \
      \( -size 4000x3000 xc:gray50 -attenuate 0.3 +noise Gaussian -colorspace gray \) \
      -compose overlay -composite -quality 88 "$base/cam$i.jpg"
    exiftool -q -overwrite_original -Make=Pentax -Model=K-1 \
      "-DateTimeOriginal=2020:05:0$((i + 1)) 09:00:00" "$base/cam$i.jpg"
  done
  copies "$CAM.part" DSC "$CAMERA" "$base"/cam*.jpg
  mv "$CAM.part" "$CAM"
}

[ -d "$TREE" ] || { echo "making $PHOTOS photos, $SONGS songs, $FILMS films..."; make_tree; }
[ -d "$CAM" ] || { echo "making $CAMERA camera-size JPEGs..."; make_camera; }
[ -n "${MAKE_ONLY:-}" ] && exit 0

DATA=$WORK/data
mkdir -p "$DATA"
# Warm the cache with both trees.
cat $(find "$TREE" "$CAM" -type f) >/dev/null

exif_t=() meta_t=() vips_t=() thumb_t=()
for run in $(seq 1 "$RUNS"); do
  t0=$(now)
  exiftool -fast2 -j -r "$TREE" >"$WORK/exif.json"
  t1=$(now)
  exif_t+=("$(echo "$t1 - $t0" | bc -l)")

  "$CLI" --data "$DATA" new-catalog "Meta$run" >/dev/null
  t0=$(now)
  "$CLI" --data "$DATA" add "Meta$run" "$TREE" --name M --metadata >/dev/null 2>"$WORK/meta.err"
  t1=$(now)
  meta_t+=("$(echo "$t1 - $t0" | bc -l)")

  rm -rf "$WORK/vips"
  mkdir -p "$WORK/vips"
  t0=$(now)
  find "$CAM" -name '*.jpg' -print0 |
    xargs -0 -P "$CORES" -n 64 vipsthumbnail -s 256 -o "$WORK/vips/%s.jpg"
  t1=$(now)
  vips_t+=("$(echo "$t1 - $t0" | bc -l)")

  "$CLI" --data "$DATA" new-catalog "Thumb$run" >/dev/null
  t0=$(now)
  "$CLI" --data "$DATA" add "Thumb$run" "$CAM" --name T --thumbnails >/dev/null 2>"$WORK/thumb.err"
  t1=$(now)
  thumb_t+=("$(echo "$t1 - $t0" | bc -l)")
done

exif=$(median "${exif_t[@]}")
meta=$(median "${meta_t[@]}")
vips=$(median "${vips_t[@]}")
thumb=$(median "${thumb_t[@]}")
made=$(find "$WORK/vips" -name '*.jpg' | wc -l)
meta_db=$(stat -c %s "$DATA/Catalogs/Meta1.db")
thumb_db=$(stat -c %s "$DATA/Catalogs/Thumb1.db")

printf 'cores:                 %d (load %s)\n' "$CORES" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'tree:                  %d photos, %d songs, %d films\n' "$PHOTOS" "$SONGS" "$FILMS"
printf 'exiftool -fast2 -j -r: %.2f s (median of %d)\n' "$exif" "$RUNS"
printf 'add --metadata:        %.2f s   (%.3f x exiftool; target <= 0.2)\n' "$meta" "$(echo "$meta / $exif" | bc -l)"
printf 'camera JPEGs:          %d (4000 x 3000, %s MB)\n' "$CAMERA" "$(du -sm "$CAM" | cut -f1)"
printf 'vipsthumbnail -s 256:  %.2f s on %d cores (%d made)\n' "$vips" "$CORES" "$made"
printf 'add --thumbnails:      %.2f s   (%.3f x vipsthumbnail; target <= 1.0)\n' "$thumb" "$(echo "$thumb / $vips" | bc -l)"
printf 'store, facts:          %d bytes, %.1f KB per 1,000 photos (all %d files)\n' "$meta_db" \
  "$(echo "$meta_db / 1024 / ($PHOTOS + $SONGS + $FILMS) * 1000" | bc -l)" "$((PHOTOS + SONGS + FILMS))"
printf 'store, thumbnails:     %d bytes, %.1f KB per 1,000 photos\n' "$thumb_db" \
  "$(echo "$thumb_db / 1024 / $CAMERA * 1000" | bc -l)"
grep -h "could not be read" "$WORK/meta.err" "$WORK/thumb.err" || true
