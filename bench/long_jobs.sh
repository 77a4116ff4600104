#!/usr/bin/env bash
# bench/long_jobs.sh [BUILD_DIR [RUNS]]: times quilmar-font's long jobs on a
# large font against quilmar's own conversion of it.
#
# The font has 65536 linear glyphs of about 1250 points (139 MB). In each
# of RUNS rounds (default 5) every job runs once, one after the other, so
# that a busy moment of a shared machine falls on all of them alike:
# quilmar's conversion, info, show, check, decompile, compile of the
# decompiled text, render of 1024 of the glyphs and export. Each job's
# median wall time and peak resident memory are printed with the time as a
# ratio to the conversion's.
#
# BUILD_DIR (default build-bench) is configured as a Release build with
# the benchmarks on and the tests off. EXPORT=0 leaves the export out.
set -euo pipefail
# Decimal points in the timings, whatever the locale.
export LC_ALL=C
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${2:-5}
with_export=${EXPORT:-1}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILMAR_BENCH=ON \
  -DQUILMAR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target quilmar quilmar-font make_bench_font >/dev/null
quilmar=$(realpath "$build/quilmar")
font_tool=$(realpath "$build/tools/quilmar-font")
make_font=$(realpath "$build/bench/make_bench_font")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
font="$work/big.qfont"
"$make_font" lines 65536 1250 "$font" "$work/big.gz"
rm -f "$work/big.gz"
"$font_tool" decompile "$font" -o "$work/big.txt"

jobs=(quilmar info show check decompile compile render)
if [ "$with_export" != 0 ]; then jobs+=(export); fi

# Sets `command` to the command line of job $1; its outputs are removed
# before each run.
job_command() {
  case $1 in
  quilmar) command=("$quilmar" "$font" "$work/turned.qfont") ;;
  info) command=("$font_tool" info "$font") ;;
  show) command=("$font_tool" show "$font") ;;
  check) command=("$font_tool" check "$font") ;;
  decompile) command=("$font_tool" decompile "$font" -o "$work/again.txt") ;;
  compile) command=("$font_tool" compile "$work/big.txt" -o "$work/compiled.qfont") ;;
  render) command=("$font_tool" render "$font" -o "$work/part.png" --chars 0-1023 --size 32) ;;
  export) command=("$font_tool" export "$font" "$work/big.ufo") ;;
  esac
}

clean_outputs() {
  rm -rf "$work/turned.qfont" "$work/again.txt" "$work/compiled.qfont" "$work/part.png" \
    "$work/big.ufo"
}

# Appends "seconds kib" of one run of job $1 to $work/$1.times. The wall
# time is taken around /usr/bin/time to the microsecond, where its own
# figure has hundredths.
time_job() {
  local command
  job_command "$1"
  clean_outputs
  local start=$EPOCHREALTIME
  if ! /usr/bin/time -f "%M" -o "$work/time" "${command[@]}" >/dev/null 2>"$work/stderr"; then
    echo "$1 failed:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  local end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') $(tail -1 "$work/time")" \
    >>"$work/$1.times"
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for _ in $(seq "$runs"); do
  for job in "${jobs[@]}"; do
    time_job "$job"
  done
done

echo "font: 65536 glyphs, $(stat -c %s "$font") bytes; text form $(stat -c %s "$work/big.txt") bytes; $runs runs each, medians"
printf '%-10s %10s %12s %8s\n' job seconds "peak KiB" ratio
base=$(cut -d' ' -f1 <"$work/quilmar.times" | median)
for job in "${jobs[@]}"; do
  seconds=$(cut -d' ' -f1 <"$work/$job.times" | median)
  kib=$(cut -d' ' -f2 <"$work/$job.times" | median)
  printf '%-10s %10.3f %12d %8.2f\n' "$job" "$seconds" "$kib" \
    "$(awk -v a="$seconds" -v b="$base" 'BEGIN { print (b > 0) ? a / b : 0 }')"
done
