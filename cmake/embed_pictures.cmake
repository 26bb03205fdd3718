# SPDX-License-Identifier: MIT
# cmake -DINPUT=<description> -DOUTPUT=<description> -P embed_pictures.cmake
#
# Replaces each "Property = <Class file>" line of a form description with the
# stored picture block, as hex: the class name's length and the name, the
# file's length as a 32-bit little-endian number, then the file's bytes.

function(hex_byte value out)
    math(EXPR value "${value} & 255" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${value}" 2 -1 value)
    string(LENGTH "${value}" digits)
    if(digits LESS 2)
        set(value "0${value}")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

file(READ "${INPUT}" content)
get_filename_component(base "${INPUT}" DIRECTORY)
string(REGEX MATCHALL "\n *[A-Za-z.]+ = <[A-Za-z0-9_]+ [^>\n]+>" markers "${content}")
foreach(marker IN LISTS markers)
    string(REGEX MATCH "\n( *)([A-Za-z.]+) = <([A-Za-z0-9_]+) ([^>\n]+)>" _ "${marker}")
    set(indent "${CMAKE_MATCH_1}")
    set(property "${CMAKE_MATCH_2}")
    set(class "${CMAKE_MATCH_3}")
    file(READ "${base}/${CMAKE_MATCH_4}" data HEX)
    string(LENGTH "${data}" digits)
    math(EXPR bytes "${digits} / 2")
    string(LENGTH "${class}" class_length)
    string(HEX "${class}" class_hex)
    hex_byte(${class_length} block)
    string(APPEND block "${class_hex}")
    foreach(shift 0 8 16 24)
        hex_byte("${bytes} >> ${shift}" byte)
        string(APPEND block "${byte}")
    endforeach()
    string(APPEND block "${data}")
    string(TOUPPER "${block}" block)
    string(REGEX REPLACE "(................................................................)" "\\1\n${indent}  " block "${block}")
    string(REPLACE "${marker}" "\n${indent}${property} = {\n${indent}  ${block}}" content "${content}")
endforeach()
file(WRITE "${OUTPUT}" "${content}")
