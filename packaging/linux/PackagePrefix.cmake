# Read by cpack. A Debian package that installed under /usr/local would
# take over folders the base system owns, and purging it would remove them.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
    message(FATAL_ERROR "A Debian package installs under /usr, not ${CPACK_PACKAGING_INSTALL_PREFIX}: "
                        "configure the build with -DCMAKE_INSTALL_PREFIX=/usr (make package does).")
endif()
