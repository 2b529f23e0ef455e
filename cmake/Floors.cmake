# SPDX-License-Identifier: GPL-3.0-or-later
# The floors of src/ as libraries.
#
# Each folder of src/ is a floor, and each floor (each subsystem's core and its
# Qt layer apart) is a static library that links only the floors below it. A
# library sees the headers of its own folder and of the libraries it links, and
# no others: every folder is reached through an include directory of its own in
# the build folder, <build>/floors/<folder>, that holds just one entry, a link
# named <folder> to src/<folder>. So `#include "bbsfiles/UserBase.h"` in src/dos
# finds no such file, and a core library, which does not link Qt, finds no Qt
# header. Every header is also compiled on its own in its library's company
# (<target>_headers), so a header no source of its floor includes is held to the
# same rule.

set(KORVALE_FLOOR_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/floors)

# The include directory through which src/<folder> is reached.
function(korvale_floor_include_dir folder result)
    set(dir ${KORVALE_FLOOR_INCLUDE_ROOT}/${folder})
    set(target ${CMAKE_SOURCE_DIR}/src/${folder})
    set(linked "")
    if(IS_SYMLINK ${dir}/${folder})
        file(READ_SYMLINK ${dir}/${folder} linked)
    endif()
    if(NOT linked STREQUAL target)
        file(MAKE_DIRECTORY ${dir})
        file(REMOVE ${dir}/${folder})
        file(CREATE_LINK ${target} ${dir}/${folder} SYMBOLIC)
    endif()
    set(${result} ${dir} PARENT_SCOPE)
endfunction()

# korvale_floor(<target> FOLDER <folder> CORE|GUI [LINKS <libraries>...])
# The core files (CORE) or the Qt files (GUI) of src/<folder> as the static
# library <target>, linking the given libraries. Gui files are those whose name
# ends in one of KORVALE_GUI_SUFFIX_REGEX's suffixes; a core library does not
# link Qt. The floors are declared from the bottom up: a floor links only
# floors declared before it.
function(korvale_floor target)
    cmake_parse_arguments(PARSE_ARGV 1 FLOOR "CORE;GUI" "FOLDER" "LINKS")
    foreach(link ${FLOOR_LINKS})
        if(link MATCHES "^korvale_" AND NOT TARGET ${link})
            message(FATAL_ERROR "${target} links ${link}, which is not a floor below it")
        endif()
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/src/${FLOOR_FOLDER}/*.cpp ${CMAKE_SOURCE_DIR}/src/${FLOOR_FOLDER}/*.h)
    list(FILTER sources EXCLUDE REGEX "/src/app/main\\.cpp$")
    if(FLOOR_CORE)
        list(FILTER sources EXCLUDE REGEX ${KORVALE_GUI_SUFFIX_REGEX})
    else()
        list(FILTER sources INCLUDE REGEX ${KORVALE_GUI_SUFFIX_REGEX})
    endif()
    if(NOT sources)
        message(FATAL_ERROR "${target}: src/${FLOOR_FOLDER} holds no files of this kind")
    endif()
    set_property(GLOBAL APPEND PROPERTY KORVALE_FLOOR_SOURCES ${sources})

    korvale_floor_include_dir(${FLOOR_FOLDER} includeDir)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${includeDir})
    target_link_libraries(${target} PUBLIC ${FLOOR_LINKS})
    if(FLOOR_CORE)
        set_target_properties(${target} PROPERTIES AUTOMOC OFF)
        set_property(GLOBAL APPEND PROPERTY KORVALE_CORE_FLOORS ${target})
    endif()

    # Every header compiled alone, with what the library sees and no more.
    set(checkDir ${CMAKE_BINARY_DIR}/floors/checks/${target})
    set(checks)
    foreach(source ${sources})
        if(source MATCHES "\\.h$")
            get_filename_component(header ${source} NAME)
            get_filename_component(stem ${source} NAME_WE)
            file(CONFIGURE OUTPUT ${checkDir}/${stem}.cpp
                CONTENT "#include \"${FLOOR_FOLDER}/${header}\"\n")
            list(APPEND checks ${checkDir}/${stem}.cpp)
        endif()
    endforeach()
    if(checks)
        add_library(${target}_headers OBJECT ${checks})
        target_link_libraries(${target}_headers PRIVATE ${target})
        set_target_properties(${target}_headers PROPERTIES AUTOMOC OFF)
    endif()
endfunction()

# The libraries a target links, directly or through the libraries it links.
function(korvale_linked_closure target result)
    set(seen "")
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue current)
        if(current IN_LIST seen OR NOT TARGET ${current})
            continue()
        endif()
        list(APPEND seen ${current})
        get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
        if(links)
            list(APPEND queue ${links})
        endif()
    endwhile()
    set(${result} ${seen} PARENT_SCOPE)
endfunction()

# After the floors are declared: fails the configuration when a core library
# links Qt, even through another library, or when a file of src/ belongs to no
# floor library (a new folder, or a Qt file in a folder that has only a core
# library), so that no file is silently left out of the build; and adds the
# check, at every build, that no include of src/ climbs out of its folder with
# "..", which the include directories could not stop.
function(korvale_check_floors)
    get_property(cores GLOBAL PROPERTY KORVALE_CORE_FLOORS)
    foreach(core ${cores})
        korvale_linked_closure(${core} linked)
        list(FILTER linked INCLUDE REGEX "^Qt[0-9]*::")
        if(linked)
            message(FATAL_ERROR "The core library ${core} links Qt (${linked}); a core library must not see it")
        endif()
    endforeach()

    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
    get_property(claimed GLOBAL PROPERTY KORVALE_FLOOR_SOURCES)
    set(left ${all})
    list(FILTER left EXCLUDE REGEX "/src/app/main\\.cpp$")
    list(REMOVE_ITEM left ${claimed})
    if(left)
        string(REPLACE ";" "\n  " left "${left}")
        message(FATAL_ERROR "These files belong to no floor library (cmake/Floors.cmake):\n  ${left}")
    endif()

    set(list ${KORVALE_FLOOR_INCLUDE_ROOT}/sources.txt)
    string(REPLACE ";" "\n" lines "${all}")
    file(CONFIGURE OUTPUT ${list} CONTENT "${lines}\n")
    set(stamp ${KORVALE_FLOOR_INCLUDE_ROOT}/includes.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DLIST=${list} -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${all} ${list} ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
        COMMENT "Checking that every include of src/ stays on the floors")
    add_custom_target(korvale_include_check ALL DEPENDS ${stamp})
endfunction()
