#!/usr/bin/env bash
# Runs quilmar-font's commands under valgrind memcheck with the build in
# BUILD_DIR (a build without sanitizers): on every sample font info (also
# --json), show, check, decompile, compile of the decompiled text, rotate
# and render to PNG and SVG, as sheets and as text with points marked;
# check and decompile of the regression fixtures; import of a few characters
# from Debian's fonts where they are installed.
#
# Each command runs twice, natively and under memcheck, each in a directory
# of its own. It fails on any memcheck error, on any heap block left at
# exit, on an exit status other than the one expected, and on any
# difference between the two runs in standard output, standard error, exit
# status or the files written. Prints one line per command, and memcheck's
# log and the differences for each command that fails.
#
#   tests/valgrind/run_font_tool.sh BUILD_DIR
set -u

# shellcheck source=tests/valgrind/memcheck_common.sh
source "$(dirname "$0")/memcheck_common.sh"
memcheck_setup "$@" tools/quilmar-font
mkdir -p "$work/cases" "$work/reports"

# Commands run two at a time; memcheck runs each on one core.
readonly PARALLEL=2

# run_case NAME EXPECTED_STATUS ARGS...: one command, natively and under
# memcheck, each with its own directory as the working directory, so that
# the outputs named relative land there; prints the verdict line.
run_case() {
    local name=$1 expected=$2
    shift 2
    local dir="$work/cases/$name"
    mkdir -p "$dir/native" "$dir/memcheck"
    (cd "$dir/native" && "$tool" "$@" </dev/null >../native.out 2>../native.err)
    local native=$?
    (cd "$dir/memcheck" &&
        valgrind --error-exitcode=$MEMCHECK_ERROR --leak-check=full --show-leak-kinds=all \
            --errors-for-leak-kinds=all --log-file=../memcheck.log \
            "$tool" "$@" </dev/null >../memcheck.out 2>../memcheck.err)
    local status=$?
    local log="$dir/memcheck.log"
    local errors heap in_use
    errors="$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log" | tail -n 1)"
    heap="$(sed -n 's/.*total heap usage: \(.*\)$/\1/p' "$log" | tail -n 1)"
    in_use="$(sed -n 's/.*in use at exit: \(.*\)$/\1/p' "$log" | tail -n 1)"
    local verdict=ok
    if [ "$status" -eq $MEMCHECK_ERROR ]; then
        verdict="FAILED: memcheck errors"
    elif [ -z "$errors" ] || [ "$errors" -ne 0 ]; then
        verdict="FAILED: no clean memcheck summary"
    elif [ "$native" -ne "$expected" ]; then
        verdict="FAILED: exit status $native, expected $expected"
    elif [ "$status" -ne "$native" ]; then
        verdict="FAILED: exit status $status under memcheck, $native without"
    elif ! cmp -s "$dir/native.out" "$dir/memcheck.out" ||
        ! cmp -s "$dir/native.err" "$dir/memcheck.err"; then
        verdict="FAILED: the console differs under memcheck"
    elif ! diff -r "$dir/native" "$dir/memcheck" >/dev/null; then
        verdict="FAILED: the files written differ under memcheck"
    fi
    echo "$name: $verdict; ${errors:-?} errors; heap ${heap:-?}; in use at exit ${in_use:-?}"
    if [ "$verdict" != ok ]; then
        sed 's/^/    /' "$log"
        diff "$dir/native.out" "$dir/memcheck.out" | sed 's/^/    out: /'
        diff "$dir/native.err" "$dir/memcheck.err" | sed 's/^/    err: /'
        diff -r "$dir/native" "$dir/memcheck" | sed 's/^/    files: /'
    fi
}

# Every command on one sample font; the compile reads the text that the
# native decompile wrote.
sample_cases() {
    local sample=$1
    local name
    name="$(basename "$sample" .qfont)"
    run_case "$name info" 0 info "$sample"
    run_case "$name info --json" 0 info --json "$sample"
    run_case "$name show" 0 show "$sample"
    run_case "$name check" 0 check "$sample"
    run_case "$name decompile" 0 decompile "$sample" -o "$name.qtext"
    run_case "$name compile" 0 compile "$work/cases/$name decompile/native/$name.qtext" \
        -o "$name.qfont"
    run_case "$name rotate" 0 rotate "$sample" "$name.qfont"
    run_case "$name render png" 0 render "$sample" --fill -o "$name.png"
    run_case "$name render svg" 0 render "$sample" -o "$name.svg"
    run_case "$name render text points" 0 render "$sample" --text "$(printf '1A\n\xc3\xa92')" \
        --points --grid-lines --fill -o "$name-text.png"
    run_case "$name render text vertical svg" 0 render "$sample" --text 1A2 --vertical \
        --columns 2 --points -o "$name-text.svg"
}

# A damaged font: each problem named, no text written.
# Every fixture has a problem that check reports; those whose glyphs all
# decode (a valid font that no turn can write) decompile as well.
fixture_cases() {
    local fixture=$1
    local name decompiles=1
    name="$(basename "$fixture" .qfont)"
    [ "$name" = scrambled-polygon-onto-origin ] && decompiles=0
    run_case "$name check" 1 check "$fixture"
    run_case "$name decompile" "$decompiles" decompile "$fixture" -o "$name.qtext"
}

# The digits of a Debian font, if it is installed.
import_case() {
    local source=$1 type=$2
    if [ ! -f "$source" ]; then
        echo "import from $source skipped: not installed"
        return
    fi
    run_case "import $(basename "$source") $type" 0 import "$source" digits.qfont \
        --type "$type" --chars 48-57 --grid 40x48
}

# start_group FUNCTION ARGS...: runs one group of commands in the
# background once fewer than PARALLEL run, its lines into a report of its
# own; the reports are printed in order at the end.
groups=0
start_group() {
    while [ "$(jobs -rp | wc -l)" -ge $PARALLEL ]; do
        wait -n
    done
    "$@" >"$work/reports/$(printf '%03d' $groups)" 2>&1 &
    groups=$((groups + 1))
}

for sample in "$source_dir"/samples/*.qfont; do
    [ -e "$sample" ] && start_group sample_cases "$sample"
done
if [ $groups -eq 0 ]; then
    echo "no sample fonts under $source_dir/samples" >&2
    exit 1
fi
for fixture in "$source_dir"/tests/fixtures/*.qfont; do
    [ -e "$fixture" ] && start_group fixture_cases "$fixture"
done
start_group import_case /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf bezier
start_group import_case /usr/share/fonts/opentype/freefont/FreeSans.otf lines
wait

cat "$work/reports"/* >"$work/report"
cat "$work/report"
commands=$(grep -c ': ok;\|: FAILED' "$work/report")
failures=$(grep -c ': FAILED' "$work/report")
echo "valgrind: $((commands - failures)) of $commands quilmar-font commands clean"
[ "$failures" -eq 0 ]
