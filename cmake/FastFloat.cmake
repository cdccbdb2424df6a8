# fast_float, the reading of decimals the model uses where the standard
# library has no floating-point std::from_chars (src/model/DecimalFromChars.h),
# from Debian's libfast-float-dev: header only, its headers in
# QUIVELLA_FAST_FLOAT_DIR/fast_float. Only that folder is copied into the
# build, and the copy is what every build compiles with, so that a cross
# build (the browser's, Windows') never has the host's /usr/include on its
# path. Sets QUIVELLA_FAST_FLOAT_FOUND, QUIVELLA_FAST_FLOAT_INCLUDE (the
# folder above the copy), QUIVELLA_FAST_FLOAT_LICENCE (Debian's copyright
# file, which the browser download carries) and the target
# quivella_fast_float, which puts the copy on a target's path as a system
# folder (fast_float is not written to this project's warnings).
find_path(QUIVELLA_FAST_FLOAT_DIR fast_float/fast_float.h PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    DOC "Folder holding fast_float/fast_float.h (Debian's libfast-float-dev)")
if(NOT QUIVELLA_FAST_FLOAT_DIR)
    set(QUIVELLA_FAST_FLOAT_FOUND OFF)
    return()
endif()
set(QUIVELLA_FAST_FLOAT_FOUND ON)
get_filename_component(fast_float_prefix ${QUIVELLA_FAST_FLOAT_DIR} DIRECTORY)
set(QUIVELLA_FAST_FLOAT_LICENCE ${fast_float_prefix}/share/doc/libfast-float-dev/copyright)

set(QUIVELLA_FAST_FLOAT_INCLUDE ${PROJECT_BINARY_DIR}/fast_float-include)
file(GLOB fast_float_headers LIST_DIRECTORIES false ${QUIVELLA_FAST_FLOAT_DIR}/fast_float/*.h)
# Made afresh at every configuring, so that no header of another version
# stays; the copies keep their dates, so nothing is compiled again for it.
# A change of the headers configures again.
file(REMOVE_RECURSE ${QUIVELLA_FAST_FLOAT_INCLUDE})
file(COPY ${fast_float_headers} DESTINATION ${QUIVELLA_FAST_FLOAT_INCLUDE}/fast_float)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${fast_float_headers})

add_library(quivella_fast_float INTERFACE)
target_include_directories(quivella_fast_float SYSTEM INTERFACE ${QUIVELLA_FAST_FLOAT_INCLUDE})
