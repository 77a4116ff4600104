#!/usr/bin/env bash
# fuzz/run_campaign.sh BUILD_DIR SECONDS: builds the fuzz targets and runs
# each for SECONDS, seeded from the sample fonts and the test fixtures.
# Fails if a target finds a fault; the input that shows it is left in
# BUILD_DIR/fuzz-findings.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-60}

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUILMAR_FUZZ=ON -DQUILMAR_BUILD_TESTS=OFF
cmake --build "$build" --target fuzz_decode_glyph fuzz_symbol_reader fuzz_conversion fuzz_font_readers

work="$build/fuzz-work"
findings="$build/fuzz-findings"
rm -rf "$work"
mkdir -p "$work/decoder" "$work/symbols" "$work/conversion" "$work/readers" "$findings"
python3 fuzz/make_decoder_seeds.py samples "$work/decoder-seeds"
cp samples/*.qfont "$work/conversion/"
cp tests/fixtures/*.qfont "$work/conversion/" 2>/dev/null || true
cp samples/*.qfont "$work/readers/"

run() {
  local target=$1
  shift
  echo "--- $target, ${seconds}s"
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$findings/$target-" "$@" 2>&1 | grep -E '^(Done [0-9]+ runs|stat::number_of_executed_units|SUMMARY|==[0-9]+==ERROR)' || true
  if ls "$findings/$target-"* >/dev/null 2>&1; then
    echo "$target found a fault: $(ls "$findings/$target-"*)"
    return 1
  fi
}

run fuzz_decode_glyph "$work/decoder" "$work/decoder-seeds"
run fuzz_symbol_reader "$work/symbols" "$work/decoder-seeds"
# Every conversion syncs its output to the disk before the commit; in
# memory that sync is free, so the target gets through far more inputs.
conversion_tmp=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && conversion_tmp=/dev/shm
TMPDIR=$conversion_tmp run fuzz_conversion -close_fd_mask=1 -max_len=70000 "$work/conversion"
run fuzz_font_readers -max_len=70000 "$work/readers"
