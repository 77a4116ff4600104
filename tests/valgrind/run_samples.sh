#!/usr/bin/env bash
# Converts every sample font under valgrind memcheck with the quilmar built
# in BUILD_DIR (a build without sanitizers). Fails on any memcheck error, on
# any heap block left at exit, leaked or still reachable, and on a tool
# status other than 0. Prints one line per sample, and memcheck's log for
# each sample that fails.
#
#   tests/valgrind/run_samples.sh BUILD_DIR
set -u

# shellcheck source=tests/valgrind/memcheck_common.sh
source "$(dirname "$0")/memcheck_common.sh"
memcheck_setup "$@" quilmar


failures=0
samples=0
for sample in "$source_dir"/samples/*.qfont; do
    [ -e "$sample" ] || continue
    samples=$((samples + 1))
    name="$(basename "$sample")"
    log="$work/$name.log"
    valgrind --error-exitcode=$MEMCHECK_ERROR --leak-check=full --show-leak-kinds=all \
        --errors-for-leak-kinds=all --log-file="$log" \
        "$tool" "$sample" "$work/$name" </dev/null >"$work/$name.console" 2>&1
    status=$?
    errors="$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log" | tail -n 1)"
    heap="$(sed -n 's/.*total heap usage: \(.*\)$/\1/p' "$log" | tail -n 1)"
    in_use="$(sed -n 's/.*in use at exit: \(.*\)$/\1/p' "$log" | tail -n 1)"
    verdict=ok
    if [ "$status" -eq $MEMCHECK_ERROR ]; then
        verdict="FAILED: memcheck errors"
    elif [ "$status" -ne 0 ]; then
        verdict="FAILED: quilmar exit status $status"
    elif [ -z "$errors" ] || [ "$errors" -ne 0 ]; then
        verdict="FAILED: no clean memcheck summary"
    elif [ ! -s "$work/$name" ]; then
        verdict="FAILED: no output font"
    fi
    echo "$name: $verdict; ${errors:-?} errors; heap ${heap:-?}; in use at exit ${in_use:-?}"
    if [ "$verdict" != ok ]; then
        failures=$((failures + 1))
        sed 's/^/    /' "$log"
        sed 's/^/    console: /' "$work/$name.console"
    fi
done

if [ "$samples" -eq 0 ]; then
    echo "no sample fonts under $source_dir/samples" >&2
    exit 1
fi
echo "valgrind: $((samples - failures)) of $samples sample conversions clean"
[ "$failures" -eq 0 ]
