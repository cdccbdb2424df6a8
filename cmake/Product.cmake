# The facts the program, its downloads and its package state about the
# program, passed on from the one place each is written: the version and
# the description in project(), who publishes it, since when and where to
# write (the top CMakeLists.txt), and the release, which is the Debian
# changelog's top entry. Included by the top CMakeLists.txt; sets
#
#   QUIVELLA_COPYRIGHT              Copyright (C) <years> <publisher>
#   QUIVELLA_PUBLISHER_IN_SENTENCE  the publisher as a sentence names it
#   QUIVELLA_WINDOW_CAPTION         the main window's caption
#   QUIVELLA_RELEASE_DATE           the release's day, 2026-12-21
#   QUIVELLA_RELEASE_MONTH          its month, December 2026
#
# and the target quivella_product, whose header QuivellaProduct.h gives
# them to the program's code.

# The copyright line of the Windows resources and downloads.
set(QUIVELLA_COPYRIGHT "Copyright (C) ${QUIVELLA_COPYRIGHT_YEARS} ${QUIVELLA_PUBLISHER}")
# "written by the Quivella developers": an article is not capitalised inside a sentence.
string(REGEX REPLACE "^The " "the " QUIVELLA_PUBLISHER_IN_SENTENCE "${QUIVELLA_PUBLISHER}")
# The window's caption is the program's description, which Windows shows as
# the description of quivella.exe, of its MSI and of its shortcut too; the
# installer finds a running copy by it.
set(QUIVELLA_WINDOW_CAPTION "${PROJECT_DESCRIPTION}")

# These texts go into C++ and NSIS strings, XML, HTML, resource scripts and
# command lines as they are, unescaped: a character that would need
# escaping in one of them stops the configuration here rather than make a
# broken file there.
foreach(fact IN ITEMS QUIVELLA_PUBLISHER QUIVELLA_COPYRIGHT_YEARS PROJECT_DESCRIPTION)
    if("${${fact}}" STREQUAL "" OR "${${fact}}" MATCHES "[\"\\\\$&<>;]")
        message(FATAL_ERROR "${fact} is \"${${fact}}\": it must not be empty nor hold any of \" \\ $ & < > ;")
    endif()
endforeach()

# The release: version and date of the top entry of the Debian changelog,
# which is the package's record of its releases. Its date is the release's
# date wherever one is shown; its version must be the one project() names,
# or the package would describe another release than it holds.
set(changelog ${PROJECT_SOURCE_DIR}/packaging/linux/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} changelog_lines)
set(release_version)
set(release_trailer)
foreach(line IN LISTS changelog_lines)
    if(NOT release_version)
        if(NOT line MATCHES "^quivella \\(([^)]+)\\) ")
            message(FATAL_ERROR "${changelog} does not begin with an entry of quivella: ${line}")
        endif()
        set(release_version ${CMAKE_MATCH_1})
    elseif(line MATCHES "^ -- ")
        set(release_trailer "${line}")
        break()
    endif()
endforeach()
if(NOT release_version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "The top entry of ${changelog} is for version ${release_version}, "
        "but project() names ${PROJECT_VERSION}: each release has its entry at the top of the changelog")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(month_names January February March April May June July August September October November December)
# " -- Name <address>  Mon, 21 Dec 2026 10:10:05 +0000", as Debian's policy writes it.
if(NOT release_trailer MATCHES "^ -- .+ <.+>  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "The top entry of ${changelog} has no trailer line with a date: ${release_trailer}")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
list(FIND months ${CMAKE_MATCH_2} month)
if(month LESS 0)
    message(FATAL_ERROR "The top entry of ${changelog} is dated in no month: ${release_trailer}")
endif()
list(GET month_names ${month} month_name)
math(EXPR month "${month} + 1")
string(LENGTH "${day}" day_length)
if(month LESS 10)
    set(month 0${month})
endif()
if(day_length LESS 2)
    set(day 0${day})
endif()
set(QUIVELLA_RELEASE_DATE ${year}-${month}-${day})
set(QUIVELLA_RELEASE_MONTH "${month_name} ${year}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/QuivellaProduct.h.in ${PROJECT_BINARY_DIR}/generated/QuivellaProduct.h @ONLY)
add_library(quivella_product INTERFACE)
target_include_directories(quivella_product INTERFACE ${PROJECT_BINARY_DIR}/generated)
