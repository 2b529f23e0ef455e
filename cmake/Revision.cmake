# SPDX-License-Identifier: GPL-3.0-or-later
# Writes KorvaleRevision.h with the git revision of the source tree (its short
# commit, "-modified" when the tracked files differ from it, "unknown" outside
# git). Run at every build; the header is rewritten only when the text changes,
# so a build without a new revision recompiles nothing.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -P Revision.cmake
set(revision "unknown")
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
        OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND commit)
        set(revision ${commit})
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
            OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(changes)
            string(APPEND revision "-modified")
        endif()
    endif()
endif()
set(text "#pragma once\n#define KORVALE_REVISION \"${revision}\"\n")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
    file(WRITE ${OUTPUT} "${text}")
endif()
