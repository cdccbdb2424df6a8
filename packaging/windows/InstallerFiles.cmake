# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the installer's file list from the staged folder, so that a file
# the build stages is installed, listed and uninstalled without anyone
# editing the installer script:
#   cmake -DSTAGE=<folder> -DOUT=<file.nsh> -DUNINSTALLER=<name> -DLIST_FILE=<name> -P InstallerFiles.cmake
# The .nsh defines two macros: QUIVELLA_EXTRACT (SetOutPath and File for
# every staged file) and QUIVELLA_LIST (the same relative names and their
# folders, deepest first, written into the install folder's list, which the
# uninstaller reads). UNINSTALLER and LIST_FILE name the files the installer
# writes itself.
cmake_minimum_required(VERSION 3.25)
foreach(var STAGE OUT UNINSTALLER LIST_FILE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "InstallerFiles.cmake: -D${var}= is missing")
    endif()
endforeach()
if(NOT IS_DIRECTORY "${STAGE}")
    message(FATAL_ERROR "InstallerFiles.cmake: the staged folder ${STAGE} does not exist")
endif()
# The script quotes every path with ", so a ' in it is an ordinary letter;
# " and ` would end or change the quoting.
if(STAGE MATCHES "[\"`]")
    message(FATAL_ERROR "InstallerFiles.cmake: the staged folder ${STAGE} has a \" or a ` in its path, which the installer script cannot quote")
endif()

# makensis reads $ as the start of a variable.
function(nsis_text out text)
    string(REPLACE "$" "$$" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${STAGE}" LIST_DIRECTORIES false "${STAGE}/*")
file(GLOB_RECURSE dirs RELATIVE "${STAGE}" LIST_DIRECTORIES true "${STAGE}/*")
list(REMOVE_ITEM dirs ${files})
list(SORT files)
if(NOT files)
    message(FATAL_ERROR "InstallerFiles.cmake: the staged folder ${STAGE} is empty")
endif()
foreach(name IN ITEMS "${UNINSTALLER}" "${LIST_FILE}")
    if(name IN_LIST files)
        message(FATAL_ERROR "InstallerFiles.cmake: the staged folder has ${name}, a name the installer writes itself")
    endif()
endforeach()

set(extract "")
set(current "/")  # no folder yet
foreach(file IN LISTS files)
    get_filename_component(dir "${file}" DIRECTORY)
    if(NOT dir STREQUAL current)
        string(REPLACE "/" "\\" windows_dir "\\${dir}")
        if(dir STREQUAL "")
            set(windows_dir "")
        endif()
        nsis_text(windows_dir "${windows_dir}")
        string(APPEND extract "    SetOutPath \"$INSTDIR${windows_dir}\"\n")
        set(current "${dir}")
    endif()
    nsis_text(source "${STAGE}/${file}")
    string(APPEND extract "    File \"${source}\"\n")
endforeach()

set(list "")
set(index 0)
foreach(file IN LISTS files)
    math(EXPR index "${index} + 1")
    string(REPLACE "/" "\\" windows_name "${file}")
    nsis_text(windows_name "${windows_name}")
    string(APPEND list "    WriteINIStr \"$INSTDIR\\${LIST_FILE}\" Files ${index} \"${windows_name}\"\n")
endforeach()

# Deepest first, so that each folder is empty when its turn comes.
list(SORT dirs ORDER DESCENDING)
set(index 0)
foreach(dir IN LISTS dirs)
    math(EXPR index "${index} + 1")
    string(REPLACE "/" "\\" windows_name "${dir}")
    nsis_text(windows_name "${windows_name}")
    string(APPEND list "    WriteINIStr \"$INSTDIR\\${LIST_FILE}\" Folders ${index} \"${windows_name}\"\n")
endforeach()

file(WRITE "${OUT}.new" "; Made by InstallerFiles.cmake from ${STAGE}.\n"
    "!macro QUIVELLA_EXTRACT\n${extract}!macroend\n"
    "!macro QUIVELLA_LIST\n${list}!macroend\n")
file(RENAME "${OUT}.new" "${OUT}")
