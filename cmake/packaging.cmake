# SPDX-License-Identifier: MIT
# Installs like a distribution's program, and packs a Debian package with CPack.
include(GNUInstallDirs)

set(ZOOM_APP_ID org.zoompicture.zoom)
# Everything installs as the zoom component, the program unstripped, so that a
# distribution's own tools can split it. CPack packs zoom and zoom-dbgsym, into
# which cmake/split_debug_info.cmake moves the debug information.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME zoom)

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

# The manual page and the changelog go out compressed as Debian wants them:
# gzip -9n, without a name or time stamp that would make each build differ.
find_program(ZOOM_GZIP gzip REQUIRED)
foreach(doc zoom.1 changelog)
    add_custom_command(
        OUTPUT ${ZOOM_GENERATED}/${doc}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ZOOM_GENERATED}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/${doc} ${ZOOM_GENERATED}/${doc}
        COMMAND ${ZOOM_GZIP} -9nf ${ZOOM_GENERATED}/${doc}
        DEPENDS docs/${doc}
        COMMENT "Compressing ${doc}")
    list(APPEND zoom_docs ${ZOOM_GENERATED}/${doc}.gz)
endforeach()
add_custom_target(zoom_data ALL DEPENDS ${zoom_menu_icons} ${zoom_docs})

install(TARGETS zoom RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES resources/${ZOOM_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/${ZOOM_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ZOOM_GENERATED}/zoom.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES docs/copyright ${ZOOM_GENERATED}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# zoom-dbgsym's documentation is zoom's, as in Debian's own dbgsym packages.
install(CODE [[
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/doc")
    file(CREATE_LINK zoom "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/doc/zoom-dbgsym" SYMBOLIC)
]] COMPONENT dbgsym EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zoom)
set(CPACK_PACKAGE_VENDOR "The zoom developers")
# The project's address; docs/changelog and docs/copyright name it too.
set(CPACK_PACKAGE_CONTACT "The zoom developers <maintainers@zoompicture.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zoompicture.org/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL zoom dbgsym)

set(CPACK_DEBIAN_ZOOM_PACKAGE_NAME zoom)
set(CPACK_DEBIAN_ZOOM_DESCRIPTION "picture zoomed to the size a slider sets
One window with a slider from 10 to 1000 and a built-in picture stretched
to a square of that side; scroll bars appear when it no longer fits.")
set(CPACK_DEBIAN_ZOOM_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_ZOOM_PACKAGE_SHLIBDEPS ON)
# Without a Korean face the instruction line would show as boxes.
set(CPACK_DEBIAN_ZOOM_PACKAGE_DEPENDS "fonts-nanum | fonts-noto-cjk | fonts-unfonts-core, fonts-dejavu-core")
# Loaded at run time, so shlibdeps cannot see it: under a compositor that draws no frames
# (GNOME's) the window's frame comes from libdecor; without it the program runs on X11 there.
set(CPACK_DEBIAN_ZOOM_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo")

set(CPACK_DEBIAN_DBGSYM_PACKAGE_NAME zoom-dbgsym)
set(CPACK_DEBIAN_DBGSYM_DESCRIPTION "debug symbols for zoom")
set(CPACK_DEBIAN_DBGSYM_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DBGSYM_PACKAGE_DEPENDS "zoom (= ${PROJECT_VERSION})")

# In the packages the program is stripped; its debug information is in zoom-dbgsym.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/split_debug_info.cmake)
set(CPACK_ZOOM_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_ZOOM_READELF ${CMAKE_READELF})
include(CPack)
