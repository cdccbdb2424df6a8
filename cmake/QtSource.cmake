# The files of Debian's qt6-base source package that the Qt at
# QT6_INSTALL_PREFIX was built from, which the downloads' notices are read
# from and their source archive carries (scripts/fetch-qt-source.sh).
#
# quivella_qt_source(<folder variable> <files variable>) fetches them once
# and stops the configuration when they are not what the Qt was built from:
# a Qt that build-qt-windows.sh or build-qt-wasm.sh built holds a copy of their
# .dsc; of one built before, the build's log beside it says which version
# apt-get fetched.
function(quivella_qt_source folder_variable files_variable)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-qt-source.sh
        OUTPUT_VARIABLE folder OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE fetched)
    if(NOT fetched EQUAL 0)
        message(FATAL_ERROR "Qt's source package could not be fetched (scripts/fetch-qt-source.sh, above)")
    endif()
    file(GLOB dsc ${folder}/*.dsc)
    list(LENGTH dsc count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "${folder} should hold one .dsc of qt6-base, holds ${count}")
    endif()
    if(EXISTS ${QT6_INSTALL_PREFIX}/qt6-base.dsc)
        file(SHA256 ${QT6_INSTALL_PREFIX}/qt6-base.dsc built_from)
        file(SHA256 ${dsc} archived)
        if(NOT built_from STREQUAL archived)
            message(FATAL_ERROR "Qt at ${QT6_INSTALL_PREFIX} was built from another qt6-base than ${dsc}")
        endif()
    else()
        set(fetched_line)
        if(EXISTS ${QT6_INSTALL_PREFIX}.log)
            file(STRINGS ${QT6_INSTALL_PREFIX}.log fetched_line REGEX " qt6-base [^ ]+ \\(dsc\\)")
        endif()
        if(NOT fetched_line MATCHES " qt6-base ([^ ]+) \\(dsc\\)")
            message(FATAL_ERROR "Which qt6-base the Qt at ${QT6_INSTALL_PREFIX} was built from is not known: "
                "it holds no qt6-base.dsc, and no log beside it names one. Build it again (remove it).")
        endif()
        get_filename_component(archived ${dsc} NAME)
        if(NOT archived STREQUAL "qt6-base_${CMAKE_MATCH_1}.dsc")
            message(FATAL_ERROR "Qt at ${QT6_INSTALL_PREFIX} was built from qt6-base ${CMAKE_MATCH_1} "
                "(its log says), not from ${dsc}")
        endif()
    endif()
    file(GLOB files ${folder}/*)
    set(${folder_variable} ${folder} PARENT_SCOPE)
    set(${files_variable} ${files} PARENT_SCOPE)
endfunction()
