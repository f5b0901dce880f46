# Two layouts of one build:
#   - the portable folder, what a plain `cmake --install build --prefix <folder>` lays out: the
#     program, its icon and a desktop entry pointing at that folder, all side by side; the
#     contact book then lives in that folder too (MyID/, Photos/);
#   - the system layout (component "system", left out of a plain install), which CPack packs
#     into a .deb: /usr/bin/rolvik, the desktop entry and the icon in the system's folders. A
#     program installed there keeps its data in the user's data folder (~/.local/share/Rolvik).
include(GNUInstallDirs)

# The icon is drawn by the program's own code.
add_executable(rolvik_icon tools/icon.cpp)
target_link_libraries(rolvik_icon PRIVATE rolvik_app)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/rolvik.png
  COMMAND rolvik_icon ${CMAKE_BINARY_DIR}/rolvik.png 256
  DEPENDS rolvik_icon VERBATIM)
add_custom_target(rolvik_icon_png ALL DEPENDS ${CMAKE_BINARY_DIR}/rolvik.png)

install(TARGETS rolvik RUNTIME DESTINATION . COMPONENT portable)
install(FILES ${CMAKE_BINARY_DIR}/rolvik.png DESTINATION . COMPONENT portable)
# The portable desktop entry names the folder it was installed into.
install(CODE "
  get_filename_component(folder \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  string(REGEX REPLACE \"([\\\"`$\\\\\\\\])\" \"\\\\\\\\\\\\1\" quoted \"\${folder}\")
  file(READ \"${CMAKE_SOURCE_DIR}/packaging/rolvik.desktop\" entry)
  string(REPLACE \"Exec=rolvik\" \"Exec=\\\"\${quoted}/rolvik\\\"\" entry \"\${entry}\")
  string(REPLACE \"Icon=rolvik\" \"Icon=\${folder}/rolvik.png\" entry \"\${entry}\")
  file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/rolvik.desktop\" \"\${entry}\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/rolvik.desktop\")
" COMPONENT portable)
# The portable folder carries its Qt: the libraries and plugins the program loads, beside it.
install(CODE "
  execute_process(COMMAND bash \"${CMAKE_SOURCE_DIR}/packaging/bundle.sh\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\" \"${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}\"
    COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS \"Installing: Qt's libraries and plugins into \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
" COMPONENT portable)

install(TARGETS rolvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT system EXCLUDE_FROM_ALL)
install(FILES packaging/rolvik.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
  COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_BINARY_DIR}/rolvik.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps COMPONENT system EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rolvik)
set(CPACK_PACKAGE_VENDOR "Tandrel Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Portable contact manager with photos, groups and birthdays")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL system)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Rolvik developers <rolvik@example.com>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The window needs a display plugin, which Qt's libraries only recommend.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
