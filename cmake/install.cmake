# Pulsara as an installed desktop program: the executable and its network library, its menu entry, its icon in
# several sizes, its AppStream description, its manual page, its readme, copyright and changelog; and a
# Debian package of all of it.

set(PULSARA_ID org.example.pulsara)
# The desktop entry's name, so a dock matches the window with its entry.
target_compile_definitions(pulsara PRIVATE PULSARA_ID="${PULSARA_ID}")

# Folders in the tree and the package are world-readable whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS pulsara RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS pulsara_network LIBRARY DESTINATION ${PULSARA_MODULE_DIR})
install(FILES resources/${PULSARA_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/${PULSARA_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
  if(size EQUAL 32)
    set(png resources/icons/pulsara.png)
  else()
    set(png resources/icons/pulsara-${size}.png)
  endif()
  install(FILES ${png} RENAME pulsara.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES resources/svg/pulsara.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# What the documents folder and the manual hold is made at build time: the readme in UTF-8 with Unix line
# ends (the copy in resources/ stays in the Windows form a data folder keeps), and the manual page and
# the changelog compressed as Debian wants them (gzip -n, so the bytes do not change from one build to
# the next).
set(doc ${CMAKE_BINARY_DIR}/doc)
configure_file(resources/pulsara.1.in ${doc}/pulsara.1 @ONLY)
add_custom_command(
  OUTPUT ${doc}/leeme.txt
  COMMAND iconv -f WINDOWS-1252 -t UTF-8 -o ${doc}/leeme.txt ${CMAKE_SOURCE_DIR}/resources/leeme.txt
  COMMAND sed -i "s/\\r$//" ${doc}/leeme.txt
  DEPENDS resources/leeme.txt
  COMMENT "Readme in UTF-8"
  VERBATIM)
add_custom_command(
  OUTPUT ${doc}/pulsara.1.gz
  COMMAND gzip -9nf pulsara.1 -c > pulsara.1.gz
  DEPENDS ${doc}/pulsara.1
  WORKING_DIRECTORY ${doc}
  COMMENT "Manual page")
add_custom_command(
  OUTPUT ${doc}/changelog.gz
  COMMAND gzip -9nf ${CMAKE_SOURCE_DIR}/packaging/changelog -c > changelog.gz
  DEPENDS packaging/changelog
  WORKING_DIRECTORY ${doc}
  COMMENT "Changelog")
add_custom_target(pulsara_docs ALL DEPENDS ${doc}/leeme.txt ${doc}/pulsara.1.gz ${doc}/changelog.gz)
# Building the program alone is enough to install or package it.
add_dependencies(pulsara pulsara_docs)

install(FILES ${doc}/pulsara.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${doc}/leeme.txt ${doc}/changelog.gz packaging/copyright DESTINATION ${PULSARA_DOCDIR})

# cpack -G DEB: a package for Debian 12, its library dependencies found by dpkg-shlibdeps. Without
# dpkg-shlibdeps CPack would write only the dependencies named here, a package that installs and then
# cannot start; the package build stops instead (cmake/paquete.cmake).
find_program(PULSARA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT PULSARA_DPKG_SHLIBDEPS)
  message(STATUS "dpkg-shlibdeps not found: no Debian package can be made here "
                 "(apt-get install dpkg-dev, or ./setup.sh package)")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/paquete.cmake)
set(CPACK_PACKAGE_NAME pulsara)
set(CPACK_PACKAGE_VENDOR "Equipo Pulsara")
set(CPACK_PACKAGE_CONTACT "Equipo Pulsara <pulsara@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "send short text messages to mobile phones")
set(CPACK_PACKAGE_DESCRIPTION
    "Pulsara sends SMS to mobile phones through the operators' e-mail gateways,\n\
handed to the user's own SMTP server (optionally over STARTTLS or TLS, with a\n\
login whose password may be kept in the desktop's keyring), and through a web\n\
gateway; it keeps a store of messages to send later, a phone book and a log.\n\
Spanish interface.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What no library link shows: Qt's X11 window platform, the font the windows are measured for, and
# Qt's Spanish texts (--help and every Qt dialog); and what opens the readme and the mail link.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pulsara.example.org/")
set(CPACK_GENERATOR DEB)
include(CPack)
