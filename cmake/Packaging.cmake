# Installation and the Debian package (make package): the player, the render
# tool, a desktop entry with its icon and a manual page for each command.
# No file type is associated: the registered type names for SWF carry a
# product word, and opening movies from a file manager works through "Open with".

include(GNUInstallDirs)
install(TARGETS quorvi quorvi-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/quorvi.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/quorvi.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages are installed compressed, as Debian keeps them.
find_program(QUORVI_GZIP gzip)
set(manuals "")
foreach(page quorvi.1 quorvi-render.1)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${QUORVI_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/${page} > ${compressed}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${page} VERBATIM)
  list(APPEND manuals ${compressed})
endforeach()
add_custom_target(quorvi_manuals ALL DEPENDS ${manuals})
install(FILES ${manuals} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Installing builds only what is installed, not the tests and benchmarks.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvi)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvi")
set(CPACK_PACKAGE_CONTACT "Quorvi <quorvi@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop player for SWF movie files")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Desktop player for SWF movie files\n Plays SWF movies (versions 1 to 8, with ActionScript 1 and 2) in a window:\n shapes, bitmaps, text, buttons, sound and video. quorvi-render draws frames,\n describes movies, prints their traces, exports their sound or a video and\n surveys whole folders of movies from the command line with the same engine.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the programs link come from dpkg-shlibdeps; Qt's platform plugins
# (the window system) are loaded at run time and named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
include(CPack)
