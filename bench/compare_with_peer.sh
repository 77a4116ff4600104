#!/usr/bin/env bash
# bench/compare_with_peer.sh [BUILD_DIR [RUNS [OTHER]]]: times whole
# conversions against their peers and prints the ratios, one table for
# each question.
#
# The fonts: three large ones of 8192 glyphs of about 2 KB of coded data
# each (lines, bezier, scrambled), a fourth of the same size whose Bezier
# glyphs alternate lines, curves, moves and marks (never eight of one in a
# row), and real outlines: DejaVu Sans imported in each type (95 glyphs)
# and repeated to 65536 glyphs. Each font's peer is a gzip file of exactly
# the symbols of its glyph streams, coded with Huffman codes only:
# unpacking it (`gzip -dc`, `libdeflate-gunzip -c`) is one mature Huffman
# decode of what one pass of quilmar decodes.
#
# The tables, every time a median of RUNS runs (default 7), quilmar and
# the others taking turns run by run so that a busy moment of a shared
# machine falls on all of them:
#   1. quilmar against both peers, fonts and outputs in memory (tmpfs:
#      $TMPDIR when it is one, else /dev/shm), pinned to one core
#      (`taskset -c 0`) and on all cores;
#   2. the same on disk (a directory in BUILD_DIR);
#   3. on disk against the durable-write floor: reading the font
#      (`cat FONT >/dev/null`) and writing as many MiB as the output has
#      with `dd ... conv=fsync`;
#   4. quilmar's speed-up over one thread on 1, 2, 4, 8 and all cores, in
#      memory;
#   5. peak memory on a font at the format's limits, 65536 glyphs of
#      about 15 KB (1 GB), pinned and on all cores, one run each, where
#      the disk (or, were BUILD_DIR on tmpfs, the memory) has room;
#   6. the small fonts of samples/ in memory, against `cp FONT OUT`;
#   7. a host that takes processors away: busy loops at the highest
#      priority hold every processor but the first (root only, 3 cores or
#      more), and quilmar on all cores is timed against quilmar pinned to
#      the first processor, in memory.
#
# BUILD_DIR (default build-bench) is configured with the benchmarks on and
# the build type the default build uses. OTHER, a second quilmar (an older
# build, say), takes its turn in tables 1 to 3 and gets ratios of its own:
# on a shared machine only runs side by side compare fairly. QUICK=1 runs
# 3 runs unless RUNS is given, and leaves out the font at the limits (30
# seconds instead of 3 minutes on 15 cores).
set -euo pipefail
# Decimal points in the timings, whatever the locale.
export LC_ALL=C
# OTHER is named from where the script is called, BUILD_DIR from the top
# of the project.
other=${3:+$(realpath "$3")}
cd "$(dirname "$0")/.."
build=${1:-build-bench}
quick=${QUICK:-0}
if [ "$quick" = 1 ]; then runs=${2:-3}; else runs=${2:-7}; fi
dejavu=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

for tool in gzip libdeflate-gunzip taskset dd /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "compare_with_peer.sh: $tool is missing (setup/install-packages.sh installs it)" >&2
    exit 1
  fi
done

cmake -S . -B "$build" -G Ninja -DQUILMAR_BENCH=ON >/dev/null
cmake --build "$build" --target quilmar quilmar-font make_bench_font >/dev/null
quilmar=$(realpath "$build/quilmar")
font_tool=$(realpath "$build/tools/quilmar-font")
make_font=$(realpath "$build/bench/make_bench_font")

memory_root=/dev/shm
if [ -n "${TMPDIR:-}" ] && [ "$(stat -f -c %T "$TMPDIR")" = tmpfs ]; then
  memory_root=$TMPDIR
fi
mem=
disk=
hogs=()
trap 'kill ${hogs[@]+"${hogs[@]}"} 2>/dev/null || true; rm -rf ${mem:+"$mem"} ${disk:+"$disk"}' EXIT
trap 'exit 130' INT TERM HUP
mem=$(mktemp -d "$memory_root/quilmar-bench.XXXXXX")
disk=$(mktemp -d "$(realpath "$build")/bench-disk.XXXXXX")
times="$mem/times"
mkdir "$times"

# Wall seconds and peak resident KiB of one run, as "seconds kib". The
# wall time is taken around /usr/bin/time to the microsecond, where its own
# figure has hundredths. A run that fails ends the benchmark.
timed() {
  local start=$EPOCHREALTIME
  if ! /usr/bin/time -f "%M" -o "$mem/time" "$@" >/dev/null 2>&1; then
    echo "compare_with_peer.sh: failed: $*" >&2
    exit 1
  fi
  local end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') $(cat "$mem/time")"
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'
}

# One run of CONTENDER on CPUS (a taskset list, or all) on the font
# $dir/$name: prints "seconds kib". The output of a conversion, a copy or
# the floor is removed first, so each writes a new file.
contend() {
  local contender=$1 cpus=$2
  local pin=()
  if [ "$cpus" != all ]; then pin=(taskset -c "$cpus"); fi
  local font="$dir/$name.qfont" peer="$dir/$name.gz" out="$dir/$name-out.qfont"
  rm -f "$out"
  case $contender in
  quilmar) timed "${pin[@]}" "$quilmar" "$font" "$out" ;;
  other) timed "${pin[@]}" "$other" "$font" "$out" ;;
  gzip) timed "${pin[@]}" gzip -dc "$peer" ;;
  libdeflate) timed "${pin[@]}" libdeflate-gunzip -c "$peer" ;;
  floor)
    # shellcheck disable=SC2016 # $1 to $3 are the inner shell's
    timed "${pin[@]}" sh -c 'cat "$1" >/dev/null && dd if=/dev/zero of="$2" bs=1M count="$3" conv=fsync status=none' \
      sh "$font" "$out" "${out_mib[$name]}"
    ;;
  copy) timed "${pin[@]}" cp "$font" "$out" ;;
  esac
}

# alternate LABEL...: RUNS rounds, each label once a round in the order
# given; a label is CONTENDER@CPUS. Sets seconds[LABEL] to the median.
declare -A seconds
alternate() {
  local label
  rm -f "$times"/*
  for _ in $(seq "$runs"); do
    for label; do
      contend "${label%@*}" "${label#*@}" | cut -d' ' -f1 >>"$times/$label"
    done
  done
  for label; do
    seconds[$label]=$(median <"$times/$label")
  done
}

large=(lines bezier scrambled alternating)
real=(dejavu-lines dejavu-bezier dejavu-scrambled)
declare -A glyphs out_mib

# The fonts are made on disk and copied into memory.
dir=$disk
# Points per glyph chosen for about 2 KB of coded data a glyph.
"$make_font" lines 8192 1250 "$dir/lines.qfont" "$dir/lines.gz"
"$make_font" bezier 8192 940 "$dir/bezier.qfont" "$dir/bezier.gz"
"$make_font" scrambled 8192 820 "$dir/scrambled.qfont" "$dir/scrambled.gz"
"$make_font" alternating 8192 1000 "$dir/alternating.qfont" "$dir/alternating.gz"
for type in lines bezier scrambled; do
  glyphs[$type]=8192
  if [ -f "$dejavu" ]; then
    "$font_tool" import "$dejavu" "$dir/dejavu-$type-95.qfont" --type "$type" >/dev/null
  else
    echo "($dejavu is missing, fonts-dejavu-core: the sample imported from it stands in)"
    cp "samples/dejavu-sans-$type.qfont" "$dir/dejavu-$type-95.qfont"
  fi
  "$make_font" repeat "$dir/dejavu-$type-95.qfont" 65536 "$dir/dejavu-$type.qfont" \
    "$dir/dejavu-$type.gz"
  glyphs[dejavu-$type]=65536
done
glyphs[alternating]=8192
for name in "${large[@]}" "${real[@]}"; do
  cp "$dir/$name.qfont" "$dir/$name.gz" "$mem/"
  contend quilmar all >/dev/null
  out_mib[$name]=$(($(stat -c %s "$dir/$name-out.qfont") / 1048576 + 1))
done

cores=$(nproc)
model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "quilmar $(git rev-parse --short HEAD 2>/dev/null || echo '(no git)'), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $cores cores this run may use, of $(grep -c ^processor /proc/cpuinfo) (${model:-processor unknown});" \
  "load average at start $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians of $runs runs, the contenders taking turns run by run"
echo "in memory: $mem ($(df --output=fstype "$mem" | tail -n 1)); on disk: $disk ($(df --output=fstype "$disk" | tail -n 1))"
echo
printf '%-18s %6s %12s %12s %12s\n' font glyphs "font bytes" "peer bytes" "output bytes"
for name in "${large[@]}" "${real[@]}"; do
  printf '%-18s %6s %12s %12s %12s\n' "$name" "${glyphs[$name]}" "$(stat -c %s "$dir/$name.qfont")" \
    "$(stat -c %s "$dir/$name.gz")" "$(stat -c %s "$dir/$name-out.qfont")"
done

peer_header() {
  printf '%-18s %-5s %9s %9s %6s %9s %6s' font cores quilmar "gzip -dc" ratio libdeflate ratio
  if [ -n "$other" ]; then printf ' %9s %6s %6s' other "/gzip" "/libd"; fi
  printf '\n'
}

# peer_row CPUS LABEL: one row of a peer table from the medians.
peer_row() {
  local q=${seconds[quilmar@$1]} g=${seconds[gzip@$1]} l=${seconds[libdeflate@$1]}
  printf '%-18s %-5s %9.4f %9.4f %6s %9.4f %6s' "$name" "$2" "$q" "$g" "$(ratio "$q" "$g")" \
    "$l" "$(ratio "$q" "$l")"
  if [ -n "$other" ]; then
    local o=${seconds[other@$1]}
    printf ' %9.4f %6s %6s' "$o" "$(ratio "$o" "$g")" "$(ratio "$o" "$l")"
  fi
  printf '\n'
}

# The labels of one round against the peers on CPUS, and the floor's when
# on disk.
peer_labels() {
  labels=("quilmar@$1" "gzip@$1" "libdeflate@$1")
  if [ -n "$other" ]; then labels+=("other@$1"); fi
  if [ "$dir" = "$disk" ]; then labels+=("floor@$1"); fi
}

floor_rows=()
for place in memory disk; do
  echo
  if [ "$place" = memory ]; then
    dir=$mem
    echo "1. Against the peers, fonts and outputs in memory (seconds; ratio: quilmar over the peer)"
  else
    dir=$disk
    echo "2. Against the peers, fonts and outputs on disk (seconds; ratio: quilmar over the peer)"
  fi
  peer_header
  for name in "${large[@]}" "${real[@]}"; do
    for cpus in 0 all; do
      cores_name=one
      if [ "$cpus" = all ]; then cores_name=all; fi
      peer_labels "$cpus"
      alternate "${labels[@]}"
      peer_row "$cpus" "$cores_name"
      if [ "$place" = disk ]; then
        q=${seconds[quilmar@$cpus]}
        f=${seconds[floor@$cpus]}
        row=$(printf '%-18s %-5s %5s %9.4f %9.4f %6s' "$name" "$cores_name" "${out_mib[$name]}" \
          "$q" "$f" "$(ratio "$q" "$f")")
        if [ -n "$other" ]; then
          row+=$(printf ' %9.4f %6s' "${seconds[other@$cpus]}" "$(ratio "${seconds[other@$cpus]}" "$f")")
        fi
        floor_rows+=("$row")
      fi
    done
  done
done

echo
echo "3. On disk against the durable-write floor: cat FONT >/dev/null, then dd of the output's MiB with conv=fsync"
printf '%-18s %-5s %5s %9s %9s %6s' font cores MiB quilmar floor ratio
if [ -n "$other" ]; then printf ' %9s %6s' other ratio; fi
printf '\n'
printf '%s\n' "${floor_rows[@]}"

echo
echo "4. Speed-up over one thread, in memory (seconds on one core; speed-up: that over the time on n cores)"
# The CPU lists of 1, 2, 4 and 8 cores that there are, and all.
scaling=(0)
for n in 2 4 8; do
  if [ "$n" -le "$cores" ]; then scaling+=("0-$((n - 1))"); fi
done
scaling+=(all)
printf '%-18s %9s' font "1 core"
for cpus in "${scaling[@]:1}"; do
  if [ "$cpus" = all ]; then printf ' %9s' "all $cores"; else printf ' %9s' "$((${cpus#0-} + 1)) cores"; fi
done
printf '\n'
dir=$mem
for name in "${large[@]}" "${real[@]}"; do
  labels=()
  for cpus in "${scaling[@]}"; do labels+=("quilmar@$cpus"); done
  alternate "${labels[@]}"
  one=${seconds[quilmar@0]}
  printf '%-18s %9.4f' "$name" "$one"
  for cpus in "${scaling[@]:1}"; do printf ' %9s' "$(ratio "$one" "${seconds[quilmar@$cpus]}")"; done
  printf '\n'
done

# Whether a font of $1 bytes and its output fit where $2 is: tmpfs holds
# both in memory; a disk needs room for both and memory for the maker,
# which holds the font twice.
room_for() {
  local bytes=$1 where=$2 available_memory
  available_memory=$(($(sed -n 's/^MemAvailable: *\([0-9]*\) kB/\1/p' /proc/meminfo) * 1024))
  if [ "$(stat -f -c %T "$where")" = tmpfs ]; then
    [ "$available_memory" -gt $((5 * bytes)) ]
  else
    [ "$(($(df -P -k "$where" | awk 'NR == 2 { print $4 }') * 1024))" -gt $((3 * bytes)) ] &&
      [ "$available_memory" -gt $((4 * bytes)) ]
  fi
}

echo
echo "5. Peak memory at the format's limits: 65536 glyphs of about 15 KB, on disk, one run each"
limit_bytes=$((65536 * 16384))
if [ "$quick" = 1 ]; then
  echo "(left out: QUICK=1)"
elif ! room_for "$limit_bytes" "$disk"; then
  echo "(left out: $disk or the memory has no room for two fonts of 1 GiB;" \
    "df: $(df -P -h "$disk" | awk 'NR == 2 { print $4 }') free, $(free -g | awk '/^Mem:/ { print $7 }') GiB of memory available)"
else
  dir=$disk
  name=limits
  # Points land anywhere on the grid, so each glyph codes to about as
  # many bytes as its record holds, 7600 points to about 15.5 KB.
  "$make_font" leaping 65536 7600 "$dir/$name.qfont" /dev/null
  echo "font: $(stat -c %s "$dir/$name.qfont") bytes"
  printf '%-5s %9s %12s\n' cores seconds "peak KiB"
  for cpus in 0 all; do
    result=$(contend quilmar "$cpus")
    read -r s kib <<<"$result"
    if [ "$cpus" = 0 ]; then cores_name=one; else cores_name=all; fi
    printf '%-5s %9.3f %12s\n' "$cores_name" "$s" "$kib"
  done
  rm -f "$dir/$name.qfont" "$dir/$name-out.qfont"
fi

echo
echo "6. Small fonts in memory, on all cores (seconds; ratio: quilmar over cp FONT OUT)"
printf '%-24s %6s %9s %9s %6s\n' font bytes quilmar cp ratio
dir=$mem
for sample in samples/*.qfont; do
  name=$(basename "$sample" .qfont)
  cp "$sample" "$dir/"
  alternate quilmar@all copy@all
  printf '%-24s %6s %9.4f %9.4f %6s\n' "$name" "$(stat -c %s "$sample")" "${seconds[quilmar@all]}" \
    "${seconds[copy@all]}" "$(ratio "${seconds[quilmar@all]}" "${seconds[copy@all]}")"
done

echo
echo "7. Processors taken away: busy loops at nice -20 on processors 1 to $((cores - 1)), in memory" \
  "(seconds; ratio: all cores over pinned to processor 0)"
if [ "$cores" -lt 3 ] || [ "$(id -u)" != 0 ]; then
  echo "(left out: needs root, for nice -20, and 3 cores or more)"
else
  for cpu in $(seq 1 $((cores - 1))); do
    taskset -c "$cpu" nice -n -20 sh -c 'while :; do :; done' &
    hogs+=($!)
  done
  printf '%-18s %9s %9s %6s\n' font pinned all ratio
  dir=$mem
  # The timing itself stays on the free processor, so that only the
  # conversion meets the busy loops; the run on all cores is let out again.
  every="0-$((cores - 1))"
  taskset -cp 0 $$ >/dev/null
  for name in lines dejavu-lines; do
    alternate "quilmar@$every" quilmar@0
    printf '%-18s %9.4f %9.4f %6s\n' "$name" "${seconds[quilmar@0]}" "${seconds[quilmar@$every]}" \
      "$(ratio "${seconds[quilmar@$every]}" "${seconds[quilmar@0]}")"
  done
  taskset -cp "$every" $$ >/dev/null
  kill "${hogs[@]}"
  wait "${hogs[@]}" 2>/dev/null || true
  hogs=()
fi
