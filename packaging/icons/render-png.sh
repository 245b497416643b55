#!/usr/bin/env bash
# Renders the desktop icon's PNG sizes from the SVG beside this script (needs rsvg-convert,
# Debian package librsvg2-bin). Run it after changing the SVG and commit the PNGs, so that
# building and packaging need no renderer.
set -euo pipefail
cd "$(dirname "$0")"
name=org.example.QalixDecoder
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$name.svg" -o "${size}x${size}/$name.png"
done
