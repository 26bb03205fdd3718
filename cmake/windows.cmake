# SPDX-License-Identifier: MIT
# The Windows program: zoom.exe, a GUI executable linked statically, with its
# icon and manifest as Windows resources, the font configuration it reads
# from fonts\ beside it, and a zip of both with the licences.

# The icon for Explorer and the task bar, converted by the host's icon_tool.
add_custom_command(
    OUTPUT ${ZOOM_GENERATED}/mainicon.ico
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZOOM_GENERATED}
    COMMAND ${ZOOM_ICON_TOOL} ico ${CMAKE_SOURCE_DIR}/resources/mainicon.xpm ${ZOOM_GENERATED}/mainicon.ico
    DEPENDS resources/mainicon.xpm ${ZOOM_ICON_TOOL}
    COMMENT "Converting the executable's icon")
configure_file(resources/windows/zoom.rc.in ${ZOOM_GENERATED}/zoom.rc @ONLY)
set_source_files_properties(${ZOOM_GENERATED}/zoom.rc PROPERTIES
    OBJECT_DEPENDS "${ZOOM_GENERATED}/mainicon.ico;${CMAKE_SOURCE_DIR}/resources/windows/zoom.exe.manifest")

add_executable(zoom WIN32 app/main_win32.cpp ${ZOOM_GENERATED}/zoom.rc)
target_link_libraries(zoom PRIVATE zoom_program platform_win32)
embed_zoom_resources(zoom)

# Each executable finds its font configuration in fonts\ beside it.
foreach(folder ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/tests)
    configure_file(resources/windows/fonts.conf ${folder}/fonts/fonts.conf COPYONLY)
endforeach()

# zoom-<version>-win32.zip: the program, its font configuration and the licences.
install(TARGETS zoom RUNTIME DESTINATION .)
install(FILES resources/windows/fonts.conf DESTINATION fonts)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
install(DIRECTORY ${ZOOM_DEPS_PREFIX}/licenses/ DESTINATION licenses OPTIONAL)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zoom)
set(CPACK_PACKAGE_VENDOR "The zoom developers")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_SYSTEM_NAME win32)
else()
    set(CPACK_SYSTEM_NAME win64)
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# The debug information stays in the build folder's zoom.exe.
set(CPACK_STRIP_FILES ON)
include(CPack)

# The tests are listed when CTest runs them (through Wine), not after each link: building needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
