# Installs like a distribution's program, and packs a Debian package with CPack.
include(GNUInstallDirs)

foreach(side 32 48)
    add_custom_command(
        OUTPUT ${ZOOM_GENERATED}/zoom-${side}.png
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ZOOM_GENERATED}
        COMMAND icon_tool png ${CMAKE_SOURCE_DIR}/resources/mainicon.xpm ${ZOOM_GENERATED}/zoom-${side}.png ${side}
        DEPENDS resources/mainicon.xpm icon_tool
        COMMENT "Making the ${side} x ${side} menu icon")
    list(APPEND zoom_menu_icons ${ZOOM_GENERATED}/zoom-${side}.png)
    install(FILES ${ZOOM_GENERATED}/zoom-${side}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps RENAME zoom.png)
endforeach()
add_custom_target(zoom_menu_icons ALL DEPENDS ${zoom_menu_icons})

install(TARGETS zoom RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES resources/zoom.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zoom)
set(CPACK_PACKAGE_VENDOR "The zoom developers")
set(CPACK_PACKAGE_CONTACT "The zoom developers <zoom@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zoom a built-in picture by dragging a slider")
set(CPACK_PACKAGE_DESCRIPTION "One window with a slider from 10 to 1000 and a picture box that is a square of
that side, the picture stretched to fill it; scroll bars appear when it no longer fits.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without a Korean face the instruction line would show as boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-nanum | fonts-noto-cjk | fonts-unfonts-core, fonts-dejavu-core")
include(CPack)
