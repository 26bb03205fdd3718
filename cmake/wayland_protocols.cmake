# SPDX-License-Identifier: MIT
# wayland_protocols(<variable> <client|server> <folder> <xml>...)
# Makes, with wayland-scanner, the given side's header and the interfaces' code of each protocol
# into the folder, and sets the variable to the files made.
function(wayland_protocols variable side folder)
    set(made)
    foreach(xml ${ARGN})
        get_filename_component(name ${xml} NAME_WE)
        add_custom_command(
            OUTPUT ${folder}/${name}-${side}-protocol.h ${folder}/${name}-protocol.c
            COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
            COMMAND ${WAYLAND_SCANNER} ${side}-header ${xml} ${folder}/${name}-${side}-protocol.h
            COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${folder}/${name}-protocol.c
            DEPENDS ${xml}
            COMMENT "Generating the ${name} protocol's ${side} side")
        list(APPEND made ${folder}/${name}-${side}-protocol.h ${folder}/${name}-protocol.c)
    endforeach()
    set(${variable} ${made} PARENT_SCOPE)
endfunction()
