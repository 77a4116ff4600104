#!/usr/bin/env bash
# tests/install/installed_tool_test.sh BUILD_DIR: installs the build into a
# temporary prefix and checks what a user finds there: both programs, a
# manual page for each with a section for every quilmar-font command, the
# README and documents, and a bash completion that offers every command
# and, for each, the options of its help.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for file in bin/quilmar bin/quilmar-font share/doc/quilmar/README.md \
  share/doc/quilmar/docs/text-form.md share/doc/quilmar/docs/benchmarks.md \
  share/doc/quilmar/docs/turn-corners.png \
  share/bash-completion/completions/quilmar-font; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done

tool=$prefix/bin/quilmar-font
mapfile -t commands < <("$tool" --help | sed -n '/^Subcommands:/,$ s/^  \([a-z][a-z-]*\) .*/\1/p')
[ ${#commands[@]} -ge 8 ] || fail "quilmar-font --help lists only ${#commands[@]} commands"

man_dir=$prefix/share/man/man1
if [ ! -f "$man_dir/quilmar.1" ]; then
  grep -q '^HELP2MAN:FILEPATH=.*NOTFOUND' "$build/CMakeCache.txt" && {
    echo "help2man was not found at configure time: no manual pages to check"
    exit 77
  }
  fail "share/man/man1/quilmar.1 is not installed"
fi
grep -q '^\.SH SYNOPSIS' "$man_dir/quilmar.1" || fail "quilmar.1 has no synopsis"
for command in "${commands[@]}"; do
  grep -qx ".SS \"$command\"" "$man_dir/quilmar-font.1" || fail "quilmar-font.1 lacks $command"
done

# The completion as bash runs it: the words typed so far, then the offers.
offers() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1));
    _quilmar_font "$0"; printf "%s\n" "${COMPREPLY[@]}" | sort' \
    "$tool" "$prefix/share/bash-completion/completions/quilmar-font" "$@"
}
[ "$(offers quilmar-font '' | grep -v '^-')" = "$(printf '%s\n' "${commands[@]}" | sort)" ] ||
  fail "the completion does not offer the commands"
for command in "${commands[@]}"; do
  expected=$("$tool" help "$command" | sed -n '/^Options:/,/^$/ s/^ *\(-[^ ]*\).*/\1/p' |
    tr ',' '\n' | sort)
  [ -n "$expected" ] || fail "quilmar-font help $command lists no options"
  [ "$(offers quilmar-font "$command" -)" = "$expected" ] ||
    fail "the completion of $command does not offer its options"
done
echo "installed: programs, manual pages, documents and completion as expected"
