# SPDX-License-Identifier: GPL-3.0-or-later
# Reads CHANGELOG.md, the one history of the project, at configure time:
#
#     ## <version> - <YYYY-MM-DD>
#
#     - A change, in one bullet,
#       continued on lines indented by two blanks.
#
# Entries come newest first; whatever stands before the first entry is the
# file's introduction and is not read. korvale_read_changelog() checks that the
# newest entry is the project's version and gives
#   <prefix>_DATE      the release date of that version (YYYY-MM-DD)
#   <prefix>_RELEASES  an AppStream <release/> line per version, newest first
#   <prefix>_DEBIAN    the whole history as a Debian changelog, for the package
# A changelog that does not follow the form stops the configuration with the
# line that is wrong, so the package never carries a history it cannot read.

# Day of the week and month names for a Debian changelog's date (RFC 5322).
function(_korvale_debian_date isoDate outVar)
    string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" matched "${isoDate}")
    math(EXPR year "${CMAKE_MATCH_1}")
    math(EXPR month "1${CMAKE_MATCH_2} - 100")
    math(EXPR day "1${CMAKE_MATCH_3} - 100")
    if(month LESS 1 OR month GREATER 12 OR day LESS 1 OR day GREATER 31)
        message(FATAL_ERROR "CHANGELOG.md: ${isoDate} is no date")
    endif()
    # Days since 1970-01-01 (a Thursday) of the proleptic Gregorian calendar.
    set(y ${year})
    if(month LESS_EQUAL 2)
        math(EXPR y "${y} - 1")
        math(EXPR shifted "${month} + 9")
    else()
        math(EXPR shifted "${month} - 3")
    endif()
    math(EXPR era "${y} / 400")
    math(EXPR yoe "${y} - ${era} * 400")
    math(EXPR doy "(153 * ${shifted} + 2) / 5 + ${day} - 1")
    math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
    math(EXPR days "${era} * 146097 + ${doe} - 719468")
    math(EXPR weekday "(${days} + 4) % 7")
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET weekdays ${weekday} weekdayName)
    math(EXPR monthIndex "${month} - 1")
    list(GET months ${monthIndex} monthName)
    set(${outVar} "${weekdayName}, ${CMAKE_MATCH_3} ${monthName} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

function(korvale_read_changelog file package version maintainer prefix)
    file(READ "${file}" text)
    # Semicolons and brackets would split or join the lines of a CMake list:
    # they travel as control characters and come back at the end.
    string(ASCII 1 semicolon)
    string(ASCII 2 open)
    string(ASCII 3 close)
    string(REPLACE ";" "${semicolon}" text "${text}")
    string(REPLACE "[" "${open}" text "${text}")
    string(REPLACE "]" "${close}" text "${text}")
    string(REPLACE "\r" "" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")

    set(number 0)
    set(entries "")
    set(releases "")
    set(debian "")
    set(current "")
    set(currentDate "")
    set(body "")
    set(inBullet FALSE)
    # The entry in hand goes into the Debian changelog once its last line is read.
    macro(_korvale_close_entry)
        if(current)
            if(body STREQUAL "")
                message(FATAL_ERROR "${file}: the entry of ${current} lists no change")
            endif()
            _korvale_debian_date(${currentDate} stamp)
            if(NOT debian STREQUAL "")
                string(APPEND debian "\n")
            endif()
            string(APPEND debian "${package} (${current}) unstable; urgency=medium\n\n${body}\n"
                " -- ${maintainer}  ${stamp}\n")
        endif()
    endmacro()

    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(line MATCHES "^## ")
            _korvale_close_entry()
            if(NOT line MATCHES "^## ([0-9]+(\\.[0-9]+)*) - ([0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9])$")
                message(FATAL_ERROR "${file}:${number}: an entry's heading is '## <version> - <YYYY-MM-DD>'")
            endif()
            set(current ${CMAKE_MATCH_1})
            set(currentDate ${CMAKE_MATCH_3})
            if(entries STREQUAL "" AND NOT current STREQUAL version)
                message(FATAL_ERROR "${file}:${number}: the newest entry is ${current}, but the project is "
                    "version ${version}: add its entry at the top")
            endif()
            if(entries STREQUAL "")
                set(newestDate ${currentDate})
            endif()
            list(APPEND entries ${current})
            string(APPEND releases "    <release version=\"${current}\" date=\"${currentDate}\"/>\n")
            set(body "")
            set(inBullet FALSE)
        elseif(current STREQUAL "")
            # The introduction.
        elseif(line STREQUAL "")
            set(inBullet FALSE)
        elseif(line MATCHES "^- (.+)$")
            string(APPEND body "  * ${CMAKE_MATCH_1}\n")
            set(inBullet TRUE)
        elseif(inBullet AND line MATCHES "^  ([^ ].*)$")
            string(APPEND body "    ${CMAKE_MATCH_1}\n")
        else()
            message(FATAL_ERROR "${file}:${number}: inside an entry, a line is a bullet ('- ...'), "
                "its continuation (indented by two blanks) or empty")
        endif()
    endforeach()
    _korvale_close_entry()
    if(entries STREQUAL "")
        message(FATAL_ERROR "${file} holds no entry; the newest must be '## ${version} - <YYYY-MM-DD>'")
    endif()

    # The changes in the Debian changelog stay within 80 columns.
    string(REPLACE "\n" ";" debianLines "${debian}")
    foreach(debianLine IN LISTS debianLines)
        string(LENGTH "${debianLine}" width)
        if(width GREATER 80 AND debianLine MATCHES "^  ")
            message(FATAL_ERROR "${file}: a line is too long for the package's changelog (at most 76 "
                "characters in CHANGELOG.md): ${debianLine}")
        endif()
    endforeach()
    foreach(name debian releases)
        string(REPLACE "${semicolon}" ";" ${name} "${${name}}")
        string(REPLACE "${open}" "[" ${name} "${${name}}")
        string(REPLACE "${close}" "]" ${name} "${${name}}")
    endforeach()

    set(${prefix}_DATE ${newestDate} PARENT_SCOPE)
    set(${prefix}_RELEASES "${releases}" PARENT_SCOPE)
    set(${prefix}_DEBIAN "${debian}" PARENT_SCOPE)
endfunction()
