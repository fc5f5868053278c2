#!/bin/sh
# Runs the gallery's PNG mode and checks the file's signature and image size.
#   check_png.sh <wine-run> <gallery.exe> <out.png> <width> <height> [gallery options...]
set -e
run=$1 exe=$2 out=$3 w=$4 h=$5
shift 5
rm -f "$out"
"$run" "$exe" "$@" --png "$out"
[ -s "$out" ] || { echo "no file written: $out"; exit 1; }
sig=$(od -An -tx1 -N8 "$out" | tr -d ' \n')
[ "$sig" = "89504e470d0a1a0a" ] || { echo "not a PNG file: $sig"; exit 1; }
size=$(od -An -tu1 -j16 -N8 "$out" | tr -s ' ' | sed 's/^ //')
set -- $size
gw=$(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 ))
gh=$(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))
[ "$gw" = "$w" ] && [ "$gh" = "$h" ] || { echo "size ${gw}x${gh}, expected ${w}x${h}"; exit 1; }
echo "ok: ${gw}x${gh}"
