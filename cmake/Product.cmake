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
# Debian's own reader of changelogs reads the entry.
find_program(QUIVELLA_DPKG_PARSECHANGELOG dpkg-parsechangelog NO_CMAKE_FIND_ROOT_PATH REQUIRED
    DOC "Debian's changelog reader (dpkg-dev)")
foreach(field IN ITEMS Version Timestamp)
    execute_process(COMMAND ${QUIVELLA_DPKG_PARSECHANGELOG} -l ${changelog} -S ${field}
        OUTPUT_VARIABLE release_${field} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT release_Version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "The top entry of ${changelog} is for version ${release_Version}, "
        "but project() names ${PROJECT_VERSION}: each release has its entry at the top of the changelog")
endif()
# string(TIMESTAMP) writes the time SOURCE_DATE_EPOCH gives when it is set:
# the entry's, for these two texts only.
set(source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${release_Timestamp})
string(TIMESTAMP QUIVELLA_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP QUIVELLA_RELEASE_MONTH "%B %Y" UTC)
if(source_date_epoch STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
else()
    set(ENV{SOURCE_DATE_EPOCH} ${source_date_epoch})
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/QuivellaProduct.h.in ${PROJECT_BINARY_DIR}/generated/QuivellaProduct.h @ONLY)
add_library(quivella_product INTERFACE)
target_include_directories(quivella_product INTERFACE ${PROJECT_BINARY_DIR}/generated)
