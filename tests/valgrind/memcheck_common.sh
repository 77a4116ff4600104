# shellcheck shell=bash disable=SC2034
# What the memcheck scripts share, sourced by each: the checks of their
# one argument and of the executable they run, a work folder removed at
# exit, and the status memcheck gives for the errors it finds.
#
#   source memcheck_common.sh; memcheck_setup "$@" RELATIVE_PATH
# sets tool (the executable in BUILD_DIR), source_dir and work.

# memcheck's own status for the errors it finds, leaks included; any other
# non-zero status is the tool's.
readonly MEMCHECK_ERROR=99

# memcheck_setup BUILD_DIR RELATIVE_PATH
memcheck_setup() {
    if [ $# -ne 2 ]; then
        echo "usage: $0 BUILD_DIR" >&2
        exit 2
    fi
    if [ ! -d "$1" ]; then
        echo "$1: no such build directory" >&2
        exit 2
    fi
    tool="$(cd "$1" && pwd)/$2"
    source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
    if [ ! -x "$tool" ]; then
        echo "$tool: no such executable" >&2
        exit 2
    fi
    if ! command -v valgrind >/dev/null; then
        echo "valgrind is not installed" >&2
        exit 2
    fi
    # memcheck cannot run a program that carries its own address sanitizer.
    if grep -q __asan_init "$tool"; then
        echo "$tool is a sanitizer build; give a build without sanitizers" >&2
        exit 2
    fi
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
}
