#!/usr/bin/env bash
# Plots the magnitude responses of the three built-in cabinets to docs/stock-cabinets.png.
# Builds the cabinet generator into a temporary folder, checks that its output matches the byte
# arrays committed in resources/, and plots the responses it measured on those samples.
#
#   tools/cabinets/plot-cabinets.sh [--update-resources]
#
# --update-resources writes the generator's output into resources/ first (after a voicing change).
# Needs a C++17 compiler and gnuplot (Debian: gnuplot-nox).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"${CXX:-c++}" -std=c++17 -O2 -Wall -Wextra -o "$work/cinderpeak-cabinets" "$repo"/tools/cabinets/*.cpp
mkdir -p "$work/resources"
"$work/cinderpeak-cabinets" "$work/resources" --response "$work/response.dat"

if [[ "${1:-}" == "--update-resources" ]]; then
  cp "$work/resources/StockCabinetData.h" "$work/resources/StockCabinetData.cpp" "$repo/resources/"
fi
for f in StockCabinetData.h StockCabinetData.cpp; do
  if ! cmp -s "$work/resources/$f" "$repo/resources/$f"; then
    echo "resources/$f differs from the generator's output; run with --update-resources" >&2
    exit 1
  fi
done

mkdir -p "$repo/docs"
gnuplot <<GNUPLOT
set terminal pngcairo size 1100,560 font "Sans,11"
set output "$repo/docs/stock-cabinets.png"
set title "Built-in cabinets: magnitude response (1/12-octave smoothed, 48 kHz, equal energy)"
set xlabel "Frequency (Hz)"
set ylabel "Level (dB)"
set logscale x
set xrange [20:20000]
set yrange [-40:15]
set key autotitle columnheader
set xtics ("20" 20, "50" 50, "100" 100, "200" 200, "500" 500, "1k" 1000, "2k" 2000, "5k" 5000, "10k" 10000, "20k" 20000)
set mxtics 10
set grid xtics mxtics ytics lc rgb "#dddddd"
set key top right box opaque
plot "$work/response.dat" using 1:2 with lines lw 2 lc rgb "#d95f02", \
     ""                   using 1:3 with lines lw 2 lc rgb "#1b9e77", \
     ""                   using 1:4 with lines lw 2 lc rgb "#4060c0"
GNUPLOT
echo "wrote $repo/docs/stock-cabinets.png"
