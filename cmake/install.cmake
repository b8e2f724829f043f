# Pulsara as an installed desktop program: the executable and its network library, its menu entry, its icon in
# several sizes, its AppStream description, its manual pages, its readme, copyright and changelog. The
# Debian package is built from debian/ by dpkg-buildpackage.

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
# ends (the copy in resources/ stays in the Windows form a data folder keeps), and the manual pages and
# the changelog compressed as Debian wants them (gzip -n, so the bytes do not change from one build to
# the next). The English manual page goes to man1, the Spanish one where translations go (man/es/man1),
# so that a reader in any locale finds one written for it.
set(doc ${CMAKE_BINARY_DIR}/doc)
configure_file(resources/pulsara.1.in ${doc}/man/pulsara.1 @ONLY)
configure_file(resources/pulsara.es.1.in ${doc}/man/es/pulsara.1 @ONLY)
add_custom_command(
  OUTPUT ${doc}/leeme.txt
  COMMAND iconv -f WINDOWS-1252 -t UTF-8 -o ${doc}/leeme.txt ${CMAKE_SOURCE_DIR}/resources/leeme.txt
  COMMAND sed -i "s/\\r$//" ${doc}/leeme.txt
  DEPENDS resources/leeme.txt
  COMMENT "Readme in UTF-8"
  VERBATIM)
add_custom_command(
  OUTPUT ${doc}/man/pulsara.1.gz ${doc}/man/es/pulsara.1.gz
  COMMAND gzip -9nf pulsara.1 -c > pulsara.1.gz
  COMMAND gzip -9nf es/pulsara.1 -c > es/pulsara.1.gz
  DEPENDS ${doc}/man/pulsara.1 ${doc}/man/es/pulsara.1
  WORKING_DIRECTORY ${doc}/man
  COMMENT "Manual pages")
add_custom_command(
  OUTPUT ${doc}/changelog.gz
  COMMAND gzip -9nf ${CMAKE_SOURCE_DIR}/debian/changelog -c > changelog.gz
  DEPENDS debian/changelog
  WORKING_DIRECTORY ${doc}
  COMMENT "Changelog")
add_custom_target(pulsara_docs ALL
                  DEPENDS ${doc}/leeme.txt ${doc}/man/pulsara.1.gz ${doc}/man/es/pulsara.1.gz
                          ${doc}/changelog.gz)
# Building the program alone is enough to install it.
add_dependencies(pulsara pulsara_docs)

install(FILES ${doc}/man/pulsara.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${doc}/man/es/pulsara.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/es/man1)
# The changelog and copyright beside the readme, as a package has them (the Debian package's own
# build installs them from debian/ itself).
install(FILES ${doc}/leeme.txt ${doc}/changelog.gz debian/copyright DESTINATION ${PULSARA_DOCDIR})
