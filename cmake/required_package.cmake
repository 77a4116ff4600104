# quilmar_require_package(NAME DEBIAN PACKAGE [find_package arguments...]):
# find_package(NAME ...), and when it is missing, a configure error that
# names the Debian package bringing it and the script that installs it.
# Every package the build looks for goes through here, so that the list in
# setup/debian-packages.txt can be checked against the build.
function(quilmar_require_package name debian_keyword debian_package)
  if(NOT debian_keyword STREQUAL "DEBIAN")
    message(FATAL_ERROR "quilmar_require_package(${name} DEBIAN package ...)")
  endif()
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR
      "${name} was not found. On Debian it comes with the package ${debian_package}; "
      "setup/install-packages.sh installs it with the others (see the README).")
  endif()
endfunction()
