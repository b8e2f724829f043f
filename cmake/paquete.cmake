# Read by cpack while it makes a package. A Debian package takes its library dependencies from
# dpkg-shlibdeps (Debian's dpkg-dev); without it CPack would go on with the hand-written list alone and
# write a package that installs but cannot start, so the package build stops here instead.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  # Only a program that may be run counts, as CPack itself finds it.
  cmake_policy(SET CMP0109 NEW)
  find_program(PULSARA_DPKG_SHLIBDEPS_AHORA dpkg-shlibdeps)
  if(NOT PULSARA_DPKG_SHLIBDEPS_AHORA)
    message(FATAL_ERROR
      "dpkg-shlibdeps not found: the package's library dependencies cannot be found without it. "
      "Install Debian's dpkg-dev (apt-get install dpkg-dev) or build the package with "
      "./setup.sh package.")
  endif()
endif()
