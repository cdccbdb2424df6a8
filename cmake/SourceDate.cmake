# The date of the sources, in seconds since 1970 UTC: the last commit's, or
# in a source tree without its history (an unpacked release) the time the
# help document's source was last changed. Every date a build writes (the
# help document's, the package's file times, those of Qt's resources) is
# this one, so that two builds of the same sources give the same bytes,
# whoever makes them, wherever and whenever.
#
# Included, it gives quivella_source_date(<variable>). The build includes
# it, and so does cpack, for the Debian package (packaging/linux/Debian.cmake).
get_filename_component(QUIVELLA_SOURCE_TOP "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

function(quivella_source_date variable)
    set(date)
    find_program(QUIVELLA_GIT git)
    if(QUIVELLA_GIT)
        # Only the history of this source tree itself, not that of a
        # repository it happens to be unpacked inside.
        execute_process(COMMAND "${QUIVELLA_GIT}" rev-parse --show-toplevel
            WORKING_DIRECTORY "${QUIVELLA_SOURCE_TOP}"
            OUTPUT_VARIABLE git_top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_result ERROR_QUIET)
        if(git_result EQUAL 0)
            file(REAL_PATH "${git_top}" git_top)
            file(REAL_PATH "${QUIVELLA_SOURCE_TOP}" source_top)
            if(git_top STREQUAL source_top)
                execute_process(COMMAND "${QUIVELLA_GIT}" log -1 --format=%ct
                    WORKING_DIRECTORY "${QUIVELLA_SOURCE_TOP}"
                    OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
                # A commit or checkout adds a line to HEAD's log: the build
                # configures again and takes the new date.
                execute_process(COMMAND "${QUIVELLA_GIT}" rev-parse --path-format=absolute --git-path logs/HEAD
                    WORKING_DIRECTORY "${QUIVELLA_SOURCE_TOP}"
                    OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
                get_property(role GLOBAL PROPERTY CMAKE_ROLE)
                if(role STREQUAL "PROJECT" AND EXISTS "${head_log}")
                    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${head_log}")
                endif()
            endif()
        endif()
    endif()
    if(NOT date MATCHES "^[0-9]+$")
        file(TIMESTAMP "${QUIVELLA_SOURCE_TOP}/help/Quivella.html" date "%s" UTC)
    endif()
    set(${variable} ${date} PARENT_SCOPE)
endfunction()
