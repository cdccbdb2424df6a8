# What Debian asks of a program and its package, in one place: the
# hardened build, the modes of installed folders, the compressed documents
# and the package that `make package` makes with CPack's DEB generator,
# which the tests in tests/system/linux/deb check against Debian's policy
# and against a second package from another clone (the same bytes).
#
# The top CMakeLists.txt includes this file before it adds any target or
# install rule; packaging/linux/CMakeLists.txt then calls
#
#   quivella_debian_gzip(<file>...)  compresses each file into gz/<name>.gz
#                                    of its binary folder, for its install
#   quivella_debian_package()        turns the CPACK_ settings it made,
#                                    what the package says, into the package
#
# and cpack reads this file again when it makes the package, for what is
# only known then.
#
# One step CMake cannot take: cpack gives the members of the package's
# outer archive the modes of the files it writes them from, which follow
# the umask, so `make package` runs cpack under Debian's usual one (022).

get_property(quivella_cmake_role GLOBAL PROPERTY CMAKE_ROLE)
if(quivella_cmake_role STREQUAL "CPACK")
    # A Debian package that installed under /usr/local would take over
    # folders the base system owns, and purging it would remove them. Only
    # a build that is packaged must be for /usr: `make install` may use any
    # prefix.
    if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
        message(FATAL_ERROR "A Debian package installs under /usr, not ${CPACK_PACKAGING_INSTALL_PREFIX}: "
                            "configure the build with -DCMAKE_INSTALL_PREFIX=/usr (make package does).")
    endif()
    # Every date in the package is the sources' own (cmake/SourceDate.cmake),
    # so that two clones of a commit give the same bytes: cpack dates the
    # files it packs by SOURCE_DATE_EPOCH, where the environment has it.
    if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
        include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/SourceDate.cmake)
        quivella_source_date(date)
        set(ENV{SOURCE_DATE_EPOCH} ${date})
    endif()
    return()
endif()
set(QUIVELLA_DEBIAN_CMAKE ${CMAKE_CURRENT_LIST_FILE})

# Optimised builds are hardened as Debian hardens its packages: fortified C
# library calls, stack protector, read-only relocations, all bound at start.
# That is every optimised native Linux build, not only the package's, so
# that the program the tests run is the one the package holds.
# dpkg-buildflags also gives its optimisation and debug flags, which the
# build type decides here, and a path map for its own working folder; those
# are left out. Debug builds have no fortification (it needs optimisation),
# and the sanitizer build has run-time checks of its own.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING AND NOT QUIVELLA_SANITIZE)
    find_program(QUIVELLA_DPKG_BUILDFLAGS dpkg-buildflags DOC "Debian's build flags (dpkg-dev)")
    if(QUIVELLA_DPKG_BUILDFLAGS)
        set(hardening)
        foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
            execute_process(
                COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    ${QUIVELLA_DPKG_BUILDFLAGS} --get ${kind}
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
            separate_arguments(flags UNIX_COMMAND "${flags}")
            list(FILTER flags EXCLUDE REGEX "^-(g|O).*|^-f(file|debug|macro)-prefix-map=")
            set(hardening_${kind} ${flags})
        endforeach()
        set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
        target_compile_options(quivella_options INTERFACE
            "$<${optimised}:${hardening_CPPFLAGS};${hardening_CXXFLAGS}>")
        target_link_options(quivella_options INTERFACE "$<${optimised}:${hardening_LDFLAGS}>")
    else()
        message(STATUS "Optimised builds are not hardened: dpkg-buildflags not found (install dpkg-dev)")
    endif()
endif()

# The folders an install makes get the modes Debian's policy asks for
# (rwxr-xr-x), not those of the umask of whoever installs or packages.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Debian wants the manual page and the package's own documents compressed:
# at the highest level, and without the file's name or time, so that the
# same sources give the same bytes.
function(quivella_debian_gzip)
    set(gzipped)
    foreach(document IN LISTS ARGN)
        get_filename_component(name ${document} NAME)
        set(output ${CMAKE_CURRENT_BINARY_DIR}/gz/${name}.gz)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/gz
            COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" gzip ${document} ${output}
            DEPENDS ${document}
            VERBATIM)
        list(APPEND gzipped ${output})
    endforeach()
    add_custom_target(quivella_gzipped_documents ALL DEPENDS ${gzipped})
endfunction()

# A macro, so that CPack reads the settings of the folder that calls it.
macro(quivella_debian_package)
    set(CPACK_GENERATOR DEB)
    # Debian packages live under /usr, and the desktop entry, the manual
    # page and the help document name the help folder by its full path, so
    # the package is made from a build for that prefix (`make package`
    # configures one), which cpack checks (above).
    set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
    set(CPACK_PROJECT_CONFIG_FILE ${QUIVELLA_DEBIAN_CMAKE})
    # Debian's policy: no debugging symbols in the program a package installs.
    set(CPACK_STRIP_FILES ON)
    # The folders cpack makes as it installs the package's files get the
    # same modes as those of an install (above).
    set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
    # Debian's name for the file: quivella_<version>_<architecture>.deb.
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    # The libraries come from what the program links, as dpkg-shlibdeps
    # finds them in the symbol files of the release the package is made on:
    # a package made on a newer release asks for that release's libraries,
    # so an older one refuses it instead of installing a program that
    # cannot start.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    include(CPack)
endmacro()
