# Installation layout and the Debian package.
#
#   bin/orvalis
#   share/orvalis/{Reports,IMG,help,nopic.jpg}   shipped files, copied into each user's home
#   share/orvalis/db                             database scripts, for setting up a server by hand
#   share/applications, share/metainfo, share/icons/hicolor
#
# The installed program finds share/orvalis beside its bin/ folder and keeps each
# user's Config.ini, database and templates under ~/.local/share/orvalis.
include(GNUInstallDirs)

set(ORVALIS_APP_ID org.orvalis.Orvalis)
set(ORVALIS_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/orvalis)

install(TARGETS orvalis RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${ORVALIS_SHARE_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/db/ DESTINATION ${ORVALIS_SHARE_DIR}/db)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/${ORVALIS_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_SOURCE_DIR}/packaging/${ORVALIS_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/packaging/${ORVALIS_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${ORVALIS_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/orvalis.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${ORVALIS_APP_ID}.svg)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/orvalis-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${ORVALIS_APP_ID}.png)
endforeach()

# cpack -G DEB: the libraries the program links are found by dpkg-shlibdeps; the
# database drivers and the Chinese fonts are loaded at run time, so they are named here.
set(CPACK_PACKAGE_NAME orvalis)
set(CPACK_PACKAGE_VENDOR "Orvalis")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Membership cards for shops and salons (Chinese)")
set(CPACK_PACKAGE_DESCRIPTION
  "Registers members and issues cards, records consumption, top-ups and points,\n keeps a goods catalogue and prints receipts, lists and statistics.\n Runs on an embedded SQLite database or a shared PostgreSQL server.")
set(CPACK_PACKAGE_CONTACT "Orvalis <orvalis@localhost>")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils, postgresql-client")
include(CPack)
