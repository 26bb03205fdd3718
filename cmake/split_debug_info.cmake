# SPDX-License-Identifier: MIT
#
# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) once the components are installed in
# their staging directories and before they are packed: strips the program in
# the zoom component and puts its debug information, compressed, in the dbgsym
# component under usr/lib/debug/.build-id/, where debuggers and crash reporters
# look it up by the build ID. The stripped program keeps its build ID and a
# debug link to the file.

set(staging "${CPACK_TEMPORARY_DIRECTORY}")
set(program "${staging}/zoom${CPACK_PACKAGING_INSTALL_PREFIX}/bin/zoom")
if(NOT EXISTS "${program}")
    message(FATAL_ERROR "split_debug_info: no program at ${program}")
endif()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "split_debug_info: '${ARGN}' failed: ${output}")
    endif()
    set(output "${output}" PARENT_SCOPE)
endfunction()

run(env LC_ALL=C "${CPACK_ZOOM_READELF}" -n "${program}")
if(NOT output MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "split_debug_info: ${program} has no build ID")
endif()
set(debug_dir "${staging}/dbgsym${CPACK_PACKAGING_INSTALL_PREFIX}/lib/debug/.build-id/${CMAKE_MATCH_1}")
set(debug_file "${debug_dir}/${CMAKE_MATCH_2}.debug")
file(MAKE_DIRECTORY "${debug_dir}")

run("${CPACK_ZOOM_OBJCOPY}" --only-keep-debug --compress-debug-sections "${program}" "${debug_file}")
run("${CPACK_ZOOM_OBJCOPY}" --strip-all --remove-section=.comment --remove-section=.note "${program}")
run("${CPACK_ZOOM_OBJCOPY}" "--add-gnu-debuglink=${debug_file}" "${program}")
file(CHMOD "${debug_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
