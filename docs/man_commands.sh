#!/usr/bin/env bash
# docs/man_commands.sh QUILMAR_FONT OUT: writes a help2man include file
# with a COMMANDS section that holds each quilmar-font command's own help.
set -euo pipefail
program=$1
out=$2

# Help text as roff lines that are shown as they are.
as_roff() {
  sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

{
  echo "[COMMANDS]"
  "$program" --help | sed -n '/^Subcommands:/,$ s/^  \([a-z][a-z-]*\) .*/\1/p' |
    while read -r command; do
      echo ".SS \"$command\""
      echo ".nf"
      "$program" help "$command" | as_roff
      echo ".fi"
    done
  echo "[SEE ALSO]"
  echo ".BR quilmar (1)"
} >"$out"
