# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DSTAGE=<folder> -DOUTPUT=<file.wxs> -P msi-files.cmake
#
# Writes the WiX fragment that lists every file of the staged folder (the one
# the zip holds) as a component of its own under INSTALLDIR, so the MSI ships
# what the zip ships without a list kept by hand. It runs in the folder wixl
# runs in, which finds sources only by relative paths: STAGE is one.
#
# wixl-heat would write this too, but names each folder with a random
# identifier, so two builds of one commit would differ. Here every identifier
# comes from the file's path in the folder, and wixl derives each component's
# GUID (Guid="*") from the component's identifier, so both stay the same from
# build to build and from version to version, as upgrades expect.

cmake_minimum_required(VERSION 3.25)
if(NOT STAGE OR NOT OUTPUT)
    message(FATAL_ERROR "usage: cmake -DSTAGE=<folder> -DOUTPUT=<file.wxs> -P msi-files.cmake")
endif()
if(NOT IS_DIRECTORY "${STAGE}")
    message(FATAL_ERROR "msi-files: the staged folder ${STAGE} does not exist")
endif()
# The files are looked at by absolute paths, and named to wixl by relative ones.
get_filename_component(root "${STAGE}" ABSOLUTE)

function(xml_escape text out)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(REPLACE "\"" "&quot;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# An MSI identifier: a letter, then letters and digits, at most 72 characters.
function(msi_id kind path out)
    string(MD5 hash "${path}")
    string(TOUPPER "${hash}" hash)
    set(${out} "${kind}${hash}" PARENT_SCOPE)
endfunction()

# The name Windows Installer records for a file or folder: a long name that
# is no valid 8.3 name comes with a short one (SHORT~1.TXT|long name), as
# the File and Directory tables expect. The short name is made of the long
# one's first letters and a number, counted in the folder in the sorted
# order of its names, so that it is the same from build to build.
function(msi_is_short name out)
    string(TOUPPER "${name}" upper)
    set(char "[A-Z0-9_!#$%&'(){}@^`~-]")
    if(upper MATCHES "^${char}${char}?${char}?${char}?${char}?${char}?${char}?${char}?(\\.(${char}${char}?${char}?)?)?$")
        set(${out} "${upper}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

# taken_names: the variable listing the folder's short names so far.
function(msi_name name taken_names out)
    msi_is_short("${name}" short)
    if(NOT short STREQUAL "")
        set(${out} "${name}" PARENT_SCOPE)
        return()
    endif()
    string(TOUPPER "${name}" upper)
    if(upper MATCHES "^(.+)\\.([^.]+)$")
        set(base "${CMAKE_MATCH_1}")
        set(extension "${CMAKE_MATCH_2}")
    else()
        set(base "${upper}")
        set(extension "")
    endif()
    string(REGEX REPLACE "[^A-Z0-9_]" "" base "${base}")
    string(REGEX REPLACE "[^A-Z0-9_]" "" extension "${extension}")
    string(SUBSTRING "${extension}" 0 3 extension)
    if(NOT extension STREQUAL "")
        set(extension ".${extension}")
    endif()
    set(list "${${taken_names}}")
    foreach(number RANGE 1 99999)
        string(LENGTH "${number}" digits)
        math(EXPR keep "7 - ${digits}")
        string(SUBSTRING "${base}" 0 ${keep} prefix)
        set(short "${prefix}~${number}${extension}")
        if(NOT short IN_LIST list)
            break()
        endif()
    endforeach()
    list(APPEND list "${short}")
    set(${taken_names} "${list}" PARENT_SCOPE)
    set(${out} "${short}|${name}" PARENT_SCOPE)
endfunction()

set(components "")
set(refs "")

# Writes the files of one folder (relative to STAGE, "" for its top) and,
# nested, its subfolders, in a fixed order.
function(list_folder relative indent)
    if(relative STREQUAL "")
        set(absolute "${root}")
    else()
        set(absolute "${root}/${relative}")
    endif()
    file(GLOB entries LIST_DIRECTORIES true RELATIVE "${absolute}" "${absolute}/*")
    list(SORT entries)
    set(text "")
    set(group "${refs}")
    # The names that are valid 8.3 names already come first.
    set(taken "")
    foreach(name IN LISTS entries)
        msi_is_short("${name}" short)
        if(NOT short STREQUAL "")
            list(APPEND taken "${short}")
        endif()
    endforeach()
    foreach(name IN LISTS entries)
        if(relative STREQUAL "")
            set(path "${name}")
        else()
            set(path "${relative}/${name}")
        endif()
        msi_name("${name}" taken recorded)
        xml_escape("${recorded}" xml_name)
        if(IS_DIRECTORY "${root}/${path}")
            msi_id(dir "${path}" id)
            set(refs "${group}")
            list_folder("${path}" "${indent}  ")
            set(group "${refs}")
            string(APPEND text "${indent}<Directory Id=\"${id}\" Name=\"${xml_name}\">\n${folder_text}${indent}</Directory>\n")
        else()
            msi_id(cmp "${path}" component)
            msi_id(fil "${path}" file_id)
            xml_escape("${STAGE}/${path}" source)
            string(APPEND text
                "${indent}<Component Id=\"${component}\" Guid=\"*\" Win64=\"yes\">\n"
                "${indent}  <File Id=\"${file_id}\" Name=\"${xml_name}\" Source=\"${source}\" KeyPath=\"yes\"/>\n"
                "${indent}</Component>\n")
            string(APPEND group "      <ComponentRef Id=\"${component}\"/>\n")
        endif()
    endforeach()
    set(folder_text "${text}" PARENT_SCOPE)
    set(refs "${group}" PARENT_SCOPE)
endfunction()

list_folder("" "      ")
if(refs STREQUAL "")
    message(FATAL_ERROR "msi-files: the staged folder ${STAGE} holds no files")
endif()

file(WRITE "${OUTPUT}.new"
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- Made by msi-files.cmake from the staged folder; not to be edited. -->\n"
    "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
    "  <Fragment>\n"
    "    <DirectoryRef Id=\"INSTALLDIR\">\n"
    "${folder_text}"
    "    </DirectoryRef>\n"
    "  </Fragment>\n"
    "  <Fragment>\n"
    "    <ComponentGroup Id=\"QuivellaFiles\">\n"
    "${refs}"
    "    </ComponentGroup>\n"
    "  </Fragment>\n"
    "</Wix>\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
