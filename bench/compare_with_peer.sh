#!/usr/bin/env bash
# bench/compare_with_peer.sh [BUILD_DIR [RUNS [OTHER]]]: times whole
# conversions against their peer and prints the ratios.
#
# For each font type it makes a font of 8192 glyphs of about 2 KB of coded
# data each, and the peer: a gzip file of exactly the same glyph symbols,
# coded with Huffman codes only. `gzip -dc` of the peer is one mature
# Huffman decode of what one pass of quilmar decodes. quilmar and the peer
# run alternately, RUNS times each (default 7), pinned to one core and
# unpinned; the ratio is quilmar's median wall time over the peer's. Last,
# quilmar's peak memory on a font of 65536 glyphs, pinned and unpinned.
#
# BUILD_DIR (default build-bench) is configured with the benchmarks on and
# the build type the default build uses. OTHER, a second quilmar (an older
# build, say), takes its turn in the same alternation and gets a ratio of
# its own: on a shared machine only runs side by side compare fairly.
set -euo pipefail
# Decimal points in the timings, whatever the locale.
export LC_ALL=C
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${2:-7}
other=${3:+$(realpath "$3")}

cmake -S . -B "$build" -G Ninja -DQUILMAR_BENCH=ON >/dev/null
cmake --build "$build" --target quilmar make_bench_font >/dev/null
quilmar=$(realpath "$build/quilmar")
make_font=$(realpath "$build/bench/make_bench_font")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Wall seconds and peak resident KiB of one run, as "seconds kib". The
# wall time is taken around /usr/bin/time to the microsecond, where its own
# figure has hundredths.
timed() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') $(cat "$work/time")"
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { print (b > 0) ? a / b : 0 }'
}

# compare TYPE PINNING...: alternate runs; prints the medians and ratios.
compare() {
  local type=$1
  shift
  local font="$work/$type.qfont" peer="$work/$type.gz" out="$work/$type-turned.qfont"
  : >"$work/ours"
  : >"$work/peer"
  : >"$work/other"
  for _ in $(seq "$runs"); do
    rm -f "$out"
    timed "$@" "$quilmar" "$font" "$out" | cut -d' ' -f1 >>"$work/ours"
    # shellcheck disable=SC2016 # $1 is the inner shell's, the peer file
    timed "$@" sh -c 'gzip -dc "$1" >/dev/null' sh "$peer" | cut -d' ' -f1 >>"$work/peer"
    if [ -n "$other" ]; then
      rm -f "$out"
      timed "$@" "$other" "$font" "$out" | cut -d' ' -f1 >>"$work/other"
    fi
  done
  local ours theirs
  ours=$(median <"$work/ours")
  theirs=$(median <"$work/peer")
  printf '%-10s %-9s %8.3f s %8.3f s %7.2f' "$type" "$pinning" "$ours" "$theirs" \
    "$(ratio "$ours" "$theirs")"
  if [ -n "$other" ]; then
    local others
    others=$(median <"$work/other")
    printf ' %8.3f s %7.2f' "$others" "$(ratio "$others" "$theirs")"
  fi
  printf '\n'
}

echo "cores the process may use: $(nproc)"
# Points per glyph chosen for about 2 KB of coded data a glyph.
"$make_font" lines 8192 1250 "$work/lines.qfont" "$work/lines.gz"
"$make_font" bezier 8192 940 "$work/bezier.qfont" "$work/bezier.gz"
"$make_font" scrambled 8192 820 "$work/scrambled.qfont" "$work/scrambled.gz"
for type in lines bezier scrambled; do
  echo "$type: font $(stat -c %s "$work/$type.qfont") bytes, peer $(stat -c %s "$work/$type.gz") bytes"
done

printf '%-10s %-9s %10s %10s %7s' font cores quilmar "gzip -dc" ratio
if [ -n "$other" ]; then printf " %10s %7s" other ratio; fi
printf '\n'
for type in lines bezier scrambled; do
  pinning=one
  compare "$type" taskset -c 0
  pinning=all
  compare "$type"
done

"$make_font" lines 65536 200 "$work/big.qfont" "$work/big.gz"
# Pinned, the run keeps the most between its passes; unpinned, it has the
# most threads.
for pinning in one all; do
  rm -f "$work/big-turned.qfont"
  if [ "$pinning" = one ]; then
    read -r seconds kib < <(timed taskset -c 0 "$quilmar" "$work/big.qfont" "$work/big-turned.qfont")
  else
    read -r seconds kib < <(timed "$quilmar" "$work/big.qfont" "$work/big-turned.qfont")
  fi
  echo "65536 glyphs, $(stat -c %s "$work/big.qfont") bytes, $pinning: $(printf '%.3f' "$seconds") s, peak memory $kib KiB"
done
