#!/usr/bin/env bash
# fuzz/run_campaign.sh BUILD_DIR SECONDS: builds the fuzz targets and runs
# each for SECONDS, seeded from the sample fonts, the test fixtures, the
# text form's samples and tests, and small subsets of Debian's fonts (made
# here with fontTools, when both are installed).
# Fails if a target finds a fault; the input that shows it is left in
# BUILD_DIR/fuzz-findings.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-60}

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUILMAR_FUZZ=ON -DQUILMAR_BUILD_TESTS=OFF
targets=(fuzz_decode_glyph fuzz_symbol_reader fuzz_code_words fuzz_conversion fuzz_text_form fuzz_import
  fuzz_font_readers)
cmake --build "$build" --target "${targets[@]}"

work="$build/fuzz-work"
findings="$build/fuzz-findings"
rm -rf "$work"
mkdir -p "$work"/{decoder,symbols,code-words,conversion,text,import,readers} "$findings"
python3 fuzz/make_decoder_seeds.py samples "$work/decoder-seeds"
cp samples/*.qfont "$work/conversion/"
cp tests/fixtures/*.qfont "$work/conversion/" 2>/dev/null || true
cp samples/*.qfont "$work/readers/"
cp samples/*.qtext "$work/text/"
python3 fuzz/make_text_seeds.py tests/tools/text_form_test.cpp "$work/text-seeds"

# A few characters of each kind of outline (quadratic TrueType, cubic CFF,
# upright, bold and italic), so each seed is a couple of KiB.
import_sources=(truetype/dejavu/DejaVuSans.ttf truetype/dejavu/DejaVuSerif-Bold.ttf
  opentype/freefont/FreeSans.otf opentype/freefont/FreeSerifItalic.otf)
subsetter=""
for python in python3 /usr/bin/python3; do
  if "$python" -c 'import fontTools.subset' 2>/dev/null; then
    subsetter=$python
    break
  fi
done
import_seeds=0
if [ -n "$subsetter" ]; then
  for source in "${import_sources[@]}"; do
    [ -f "/usr/share/fonts/$source" ] || continue
    if "$subsetter" -m fontTools.subset "/usr/share/fonts/$source" --text='Ag@1 %' \
      --no-hinting --output-file="$work/import/$(basename "$source")" 2>/dev/null; then
      import_seeds=$((import_seeds + 1))
    fi
  done
fi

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
run fuzz_code_words "$work/code-words"
# Every conversion syncs its output to the disk before the commit, and each
# import reads its source from a file; in memory both are free, so the
# targets get through far more inputs.
memory_tmp=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && memory_tmp=/dev/shm
TMPDIR=$memory_tmp run fuzz_conversion -close_fd_mask=1 -max_len=70000 "$work/conversion"
run fuzz_text_form -dict=fuzz/text_form.dict "$work/text" "$work/text-seeds"
if [ "$import_seeds" -gt 0 ]; then
  TMPDIR=$memory_tmp run fuzz_import -timeout=30 "$work/import"
else
  echo "--- fuzz_import skipped: no Debian fonts under /usr/share/fonts or no fontTools to cut seeds from them"
fi
run fuzz_font_readers -max_len=70000 "$work/readers"
