# What `cmake --install` puts in place, and the Debian package `cpack -G DEB`
# makes of it: the two programs, the desktop entry, the application icon
# (SVG, and PNGs rendered from it for launchers that want fixed sizes), the
# software catalogue's metadata and the manual pages.
include(GNUInstallDirs)

set(OLVANE_RESOURCES ${PROJECT_SOURCE_DIR}/resources)
set(OLVANE_APPSTREAM_ID org.example.olvane)
# The fixed sizes of the hicolor theme that menus, docks and task switchers ask for.
set(OLVANE_ICON_SIZES 16 22 24 32 48 64 128 256)

install(TARGETS olvane olvane-export RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${OLVANE_RESOURCES}/olvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${OLVANE_RESOURCES}/${OLVANE_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${OLVANE_RESOURCES}/icons/olvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# PNG icons, rendered from the SVG at build time.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(olvane_icon_pngs)
foreach(size IN LISTS OLVANE_ICON_SIZES)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/olvane.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --keep-aspect-ratio
            --output ${png} ${OLVANE_RESOURCES}/icons/olvane.svg
    DEPENDS ${OLVANE_RESOURCES}/icons/olvane.svg
    COMMENT "Rendering the ${size}x${size} application icon" VERBATIM)
  list(APPEND olvane_icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages, with the version filled in and compressed as Debian wants them.
set(OLVANE_VERSION ${PROJECT_VERSION})
set(olvane_man_pages)
foreach(page olvane olvane-export)
  configure_file(${OLVANE_RESOURCES}/man/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  set(gz ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND gzip -9 --no-name --force --keep ${CMAKE_BINARY_DIR}/man/${page}.1
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1
    COMMENT "Compressing the manual page ${page}(1)" VERBATIM)
  list(APPEND olvane_man_pages ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

add_custom_target(olvane-install-files ALL DEPENDS ${olvane_icon_pngs} ${olvane_man_pages})

# The Debian package: olvane_<version>_<architecture>.deb, installing into
# /usr, its library dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME olvane)
set(CPACK_PACKAGE_VENDOR "The Olvane authors")
set(CPACK_PACKAGE_CONTACT "The Olvane authors <olvane@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://olvane.example.org/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "library of journal articles named by PubMed ID")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Olvane keeps a life-science researcher's personal library of journal\n"
  "articles. Drop PDFs named by their PubMed ID, and Olvane fetches the PubMed\n"
  "record, files the paper by journal and author, and lets you mark, annotate,\n"
  "search, group and export it. olvane-export writes the library from the\n"
  "command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plugins, so dpkg-shlibdeps cannot see them: the SVG icon engine
# draws every icon of the window. Added to what dpkg-shlibdeps computes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
