#!/usr/bin/env bash
# Renders the PNG sizes of the icon from skyvane.svg (needs rsvg-convert, librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for s in 16 22 24 32 48 64 128 256; do
    mkdir -p "hicolor/${s}x${s}/apps"
    rsvg-convert -w "$s" -h "$s" skyvane.svg -o "hicolor/${s}x${s}/apps/skyvane.png"
done
