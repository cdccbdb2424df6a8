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
    foreach(name IN LISTS entries)
        if(relative STREQUAL "")
            set(path "${name}")
        else()
            set(path "${relative}/${name}")
        endif()
        xml_escape("${name}" xml_name)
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
