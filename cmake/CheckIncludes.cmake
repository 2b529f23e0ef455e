# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DLIST=<file> -P CheckIncludes.cmake
# Fails when a file named in LIST (one path a line) includes a header by a path
# with "..": such an include would reach a folder its floor's library does not see.
file(STRINGS ${LIST} files)
set(found "")
foreach(source ${files})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.")
    foreach(line ${lines})
        string(APPEND found "\n  ${source}: ${line}")
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "An include climbs out of its folder; name the header as <folder>/<file>:${found}")
endif()
