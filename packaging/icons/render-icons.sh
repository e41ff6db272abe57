#!/usr/bin/env bash
# Renders stormcalc.svg into the PNG sizes of the hicolor icon theme (hicolor/<n>x<n>/apps/).
# The PNGs are kept in the source tree, so building the package needs no SVG renderer; run
# this again after changing the SVG. Needs rsvg-convert (librsvg2-bin) or ImageMagick.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for size in 16 32 48 64 128 256; do
  out="$here/hicolor/${size}x${size}/apps/stormcalc.png"
  mkdir -p "$(dirname "$out")"
  if command -v rsvg-convert >/dev/null; then
    rsvg-convert -w "$size" -h "$size" -o "$out" "$here/stormcalc.svg"
  else
    convert -background none -density 384 "$here/stormcalc.svg" -resize "${size}x${size}" "PNG32:$out"
  fi
  echo "$out"
done
