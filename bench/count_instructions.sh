#!/usr/bin/env bash
# bench/count_instructions.sh [BUILD_DIR [OTHER [FONT...]]]: instructions
# of whole one-core conversions, counted by valgrind's cachegrind.
#
# Counts do not move with a busy machine as times do, so they show what a
# change to the code costs or buys to within a fraction of a percent: run
# it before and after, or give the build from before as OTHER (a quilmar
# binary) to count both in one go. The fonts are the three 8192-glyph bench
# fonts of compare_with_peer.sh, and any FONT given besides. Each line is
# the font, quilmar's count and, with OTHER, the other's and the ratio.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
build=${1:-build-bench}
other=${2:+$(realpath "$2")}
shift $(($# < 2 ? $# : 2))

cmake -S . -B "$build" -G Ninja -DQUILMAR_BENCH=ON >/dev/null
cmake --build "$build" --target quilmar make_bench_font >/dev/null
quilmar=$(realpath "$build/quilmar")
make_font=$(realpath "$build/bench/make_bench_font")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# count BINARY FONT: the instructions of one conversion on one core.
count() {
  rm -f "$work/out.qfont"
  taskset -c 0 valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
    "$1" "$2" "$work/out.qfont" 2>&1 >/dev/null | awk '/I *refs:/ { gsub(",", "", $NF); print $NF }'
}

"$make_font" lines 8192 1250 "$work/lines.qfont" "$work/lines.gz"
"$make_font" bezier 8192 940 "$work/bezier.qfont" "$work/bezier.gz"
"$make_font" scrambled 8192 820 "$work/scrambled.qfont" "$work/scrambled.gz"

printf '%-24s %15s' font quilmar
if [ -n "$other" ]; then printf ' %15s %8s' other ratio; fi
printf '\n'
for font in "$work/lines.qfont" "$work/bezier.qfont" "$work/scrambled.qfont" "$@"; do
  ours=$(count "$quilmar" "$font")
  printf '%-24s %15s' "$(basename "$font")" "$ours"
  if [ -n "$other" ]; then
    theirs=$(count "$other" "$font")
    printf ' %15s %8.4f' "$theirs" "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')"
  fi
  printf '\n'
done
