# Pulsara as an installed desktop program: the executable and its network library, its menu entry, its icon in
# several sizes, its AppStream description and its readme; and a Debian package of all of it.

set(PULSARA_ID org.example.pulsara)

install(TARGETS pulsara RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS pulsara_network LIBRARY DESTINATION ${PULSARA_MODULE_DIR})
install(FILES resources/${PULSARA_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/${PULSARA_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 32 64 128)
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
install(FILES resources/leeme.txt DESTINATION ${PULSARA_DOCDIR})

# cpack -G DEB: a package for Debian 12, its library dependencies found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME pulsara)
set(CPACK_PACKAGE_VENDOR "Equipo Pulsara")
set(CPACK_PACKAGE_CONTACT "Equipo Pulsara <pulsara@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Send short text messages to mobile phones")
set(CPACK_PACKAGE_DESCRIPTION
    "Pulsara sends SMS to mobile phones through the operators' e-mail gateways,\n\
handed to the user's own SMTP server, and through a web gateway; it keeps a\n\
store of messages to send later, a phone book and a log. Spanish interface.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no library link shows: Qt's X11 window platform, the font the windows are measured
# for; and what opens the readme and the mail link.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pulsara.example.org/")
set(CPACK_GENERATOR DEB)
include(CPack)
