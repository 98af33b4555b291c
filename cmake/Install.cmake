# What `cmake --install` puts under the prefix (GNUInstallDirs), and the Debian package made
# from it by `cpack -G DEB`. The programs find share/korvelpad beside their own bin folder, so
# the installed tree may be moved as a whole.
include(GNUInstallDirs)

install(TARGETS korvelpad korvelpad-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS korvelpad-web LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/korvelpad")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/data/" DESTINATION "${CMAKE_INSTALL_DATADIR}/korvelpad")

set(kp_desktop "${CMAKE_SOURCE_DIR}/desktop")
set(kp_generated "${CMAKE_BINARY_DIR}/desktop")
install(FILES "${kp_desktop}/korvelpad.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES "${kp_desktop}/icons/korvelpad-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME korvelpad.png)
endforeach()
install(FILES "${kp_desktop}/icons/korvelpad.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${kp_desktop}/korvelpad-mime.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages"
        RENAME korvelpad.xml)
install(FILES "${kp_desktop}/korvelpad-cli.bash" DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
        RENAME korvelpad-cli)

# The metainfo and the manual pages carry the version; the pages are installed compressed.
configure_file("${kp_desktop}/org.example.korvelpad.metainfo.xml" "${kp_generated}/org.example.korvelpad.metainfo.xml" @ONLY)
install(FILES "${kp_generated}/org.example.korvelpad.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
find_program(GZIP_PROGRAM gzip REQUIRED)
set(kp_manpages "")
foreach(page korvelpad.1 korvelpad-cli.1)
  configure_file("${kp_desktop}/${page}" "${kp_generated}/${page}" @ONLY)
  add_custom_command(OUTPUT "${kp_generated}/${page}.gz"
    COMMAND "${GZIP_PROGRAM}" -9nkf "${kp_generated}/${page}"
    DEPENDS "${kp_generated}/${page}" "${kp_desktop}/${page}"
    COMMENT "Compressing ${page}")
  list(APPEND kp_manpages "${kp_generated}/${page}.gz")
endforeach()
add_custom_target(kp_manpages ALL DEPENDS ${kp_manpages})
install(FILES ${kp_manpages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# Debian wants the licence notice and a changelog in the package's documentation folder (a
# package without a Debian revision is native: changelog.gz).
set(kp_docdir "${CMAKE_INSTALL_DATADIR}/doc/korvelpad")
add_custom_command(OUTPUT "${kp_generated}/changelog.gz"
  COMMAND "${GZIP_PROGRAM}" -9n -c "${kp_desktop}/changelog" > "${kp_generated}/changelog.gz"
  DEPENDS "${kp_desktop}/changelog"
  COMMENT "Compressing the changelog")
add_custom_target(kp_changelog ALL DEPENDS "${kp_generated}/changelog.gz")
install(FILES "${kp_desktop}/copyright" "${kp_generated}/changelog.gz" DESTINATION "${kp_docdir}")

# cpack -G DEB
set(CPACK_PACKAGE_NAME korvelpad)
set(CPACK_PACKAGE_VENDOR "Larkfield Software")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Larkfield Software <korvelpad@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal information manager with notes, contacts and a calendar")
set(CPACK_PACKAGE_DESCRIPTION
  "Korvel Pad keeps a tree of folders, rich-text notes, contacts and web\n\
bookmarks, and an organizer calendar with recurring appointments and\n\
reminders, in one database file. The package holds the program and its\n\
command-line companion korvelpad-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://korvelpad.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see it: the X11 platform plugin comes with
# qt6-qpa-plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
