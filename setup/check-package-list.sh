#!/usr/bin/env bash
# setup/check-package-list.sh: fails when the build looks for a package
# that setup/debian-packages.txt does not list. Every package is looked for
# through quilmar_require_package, which names its Debian package; a bare
# find_package anywhere else is an error too, since it names none.
set -euo pipefail
cd "$(dirname "$0")/.."
list=setup/debian-packages.txt
status=0

# The project's own files, tracked or new, without build trees.
mapfile -t cmake_files < <(git ls-files --cached --others --exclude-standard \
  'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake')

for file in "${cmake_files[@]}"; do
  [ "$file" = cmake/required_package.cmake ] && continue
  if grep -n 'find_package *(' "$file"; then
    echo "$file: find_package without a Debian package; use quilmar_require_package" >&2
    status=1
  fi
  while read -r package; do
    if ! grep -qx "$package" "$list"; then
      echo "$file: the Debian package $package is not in $list" >&2
      status=1
    fi
  done < <(sed -n 's/.*quilmar_require_package( *[A-Za-z0-9_]* DEBIAN \([^ )]*\).*/\1/p' "$file")
done
exit $status
