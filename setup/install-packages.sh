#!/usr/bin/env bash
# setup/install-packages.sh GROUP...: installs the Debian packages of the
# named groups of setup/debian-packages.txt (build, tools, tests, checks)
# that are not installed yet. Needs root or sudo only when something is
# missing; the package lists are updated once, before the first install.
set -euo pipefail
list="$(dirname "$0")/debian-packages.txt"

if [ $# -eq 0 ]; then
  echo "usage: $0 GROUP... (groups: $(sed -n 's/^\[\(.*\)\]$/\1/p' "$list" | tr '\n' ' '))" >&2
  exit 2
fi

# The packages of one group: the lines under its [heading], without
# comments and blank lines.
packages_of() {
  awk -v group="[$1]" '
    /^\[/ { inside = ($0 == group); found = found || inside; next }
    inside && !/^#/ && NF { print $1 }
    END { if (!found) exit 1 }' "$list"
}

wanted=()
for group in "$@"; do
  if ! group_packages=$(packages_of "$group"); then
    echo "$0: no group \"$group\" in $list" >&2
    exit 2
  fi
  mapfile -t -O "${#wanted[@]}" wanted <<<"$group_packages"
done

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "$0: installing ${missing[*]} needs root, and there is no sudo" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "installing: ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
