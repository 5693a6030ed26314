# What `cmake --install` and the .deb put where: the program, its manual page, and beside the
# README the samples a maker starts from. Included from the top CMakeLists.txt on Linux; the
# Windows programs ship in a zip (scripts/release).
include(GNUInstallDirs)
set(LUMIVEL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/lumivel)
install(TARGETS lumivel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual page and the changelog compressed, as Debian keeps them; -n leaves the name and
# time out of the header, so the same source gives the same bytes.
configure_file(docs/lumivel.1.in ${CMAKE_BINARY_DIR}/docs/lumivel.1 @ONLY)
configure_file(docs/changelog ${CMAKE_BINARY_DIR}/docs/changelog COPYONLY)
find_program(LUMIVEL_GZIP gzip REQUIRED)
set(LUMIVEL_COMPRESSED_DOCS)
foreach(name lumivel.1 changelog)
  set(doc ${CMAKE_BINARY_DIR}/docs/${name})
  add_custom_command(OUTPUT ${doc}.gz COMMAND ${LUMIVEL_GZIP} -9nkf ${doc} DEPENDS ${doc} VERBATIM)
  list(APPEND LUMIVEL_COMPRESSED_DOCS ${doc}.gz)
endforeach()
add_custom_target(lumivel_docs ALL DEPENDS ${LUMIVEL_COMPRESSED_DOCS})
install(FILES ${CMAKE_BINARY_DIR}/docs/lumivel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md docs/copyright ${CMAKE_BINARY_DIR}/docs/changelog.gz
              demo/LumivelBackgroundPicture.bmp demo/LumivelConfiguration.cfg demo/lumivel.desktop
        DESTINATION ${LUMIVEL_DOCDIR})

# The .deb: `cpack -G DEB` in a build tree. Its dependencies are what dpkg-shlibdeps finds the
# program linked against, never a list kept by hand.
set(CPACK_PACKAGE_NAME lumivel)
set(CPACK_PACKAGE_VENDOR "Lumivel")
set(CPACK_PACKAGE_CONTACT "Lumivel maintainers <maintainers@users.noreply.c-seed-f32d722a.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "splash screen for programs that are slow to start")
# The long description; CPack indents its lines and puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lumivel shows a picture in a borderless, always-on-top window centred on the
screen, starts a program, shows the progress that program writes into a small
status file, and ends the moment the program deletes that file. It is one
small X11 program over Xlib, Xft and fontconfig, without a toolkit.")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# FriBidi is loaded at run time for right-to-left text, so dpkg-shlibdeps does not see it; without
# it such text is drawn in the order it is written.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libfribidi0)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
include(CPack)
