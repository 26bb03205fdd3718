# SPDX-License-Identifier: MIT
# include_view(<target> <PUBLIC|PRIVATE|INTERFACE> <path>...)
# Gives the target an include directory in which exactly the named files and
# folders of the source tree exist, at their own paths. A library's view holds
# only its own headers, so including a header of a layer it does not link fails
# to compile instead of quietly working.
function(include_view target scope)
    set(view ${CMAKE_BINARY_DIR}/include_views/${target}-${scope})
    foreach(path ${ARGN})
        get_filename_component(parent ${view}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        if(NOT EXISTS ${view}/${path})
            file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${view}/${path} SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} ${scope} ${view})
endfunction()
