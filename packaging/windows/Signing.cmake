# Authenticode signatures for the Windows downloads, made with osslsigncode
# when a certificate is given (`make windows SIGN_PKCS12=cert.p12
# SIGN_PASSWORD_FILE=file [SIGN_TIMESTAMP_URL=url]`); without one nothing is
# signed. The password is read from its file by osslsigncode itself, so it
# is never on a command line that ps shows, nor in a build file or a log.
#
# quivella_sign_command(<variable> <file>) sets <variable> to the COMMAND
# of a custom command that signs <file> in place, or to nothing when the
# build signs nothing: a rule puts ${<variable>} after the command that made
# the file, before anything packs it.
#
# QUIVELLA_NSIS_SIGNING holds the lines an NSIS script needs to sign its
# uninstaller before it is packed, and the installer once it is made.
#
# QUIVELLA_SIGNING_INPUTS names a file that stands for what the signatures
# depend on: the certificate (its path and a hash of its bytes), the password
# file (a hash of it with the certificate's, never its content) and the
# time-stamp server. A target remade at every build writes it again only
# when one of them changed, and every rule that signs depends on it, so
# that a new certificate, another password file or a time-stamp server
# added or taken away signs the downloads again.
set(QUIVELLA_SIGNING_INPUTS ${CMAKE_CURRENT_BINARY_DIR}/signing-inputs.txt)
set(QUIVELLA_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file of the certificate that signs the Windows downloads")
set(QUIVELLA_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File that holds the password of QUIVELLA_SIGN_PKCS12")
set(QUIVELLA_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server for the signatures, if any")

set(QUIVELLA_NSIS_SIGNING "")
if(QUIVELLA_SIGN_PKCS12 STREQUAL "")
    if(NOT QUIVELLA_SIGN_PASSWORD_FILE STREQUAL "" OR NOT QUIVELLA_SIGN_TIMESTAMP_URL STREQUAL "")
        message(FATAL_ERROR "A password file or time-stamp server for signing was given, but no certificate "
            "(QUIVELLA_SIGN_PKCS12, SIGN_PKCS12 for make)")
    endif()
    function(quivella_sign_command variable file)
        set(${variable} "" PARENT_SCOPE)
    endfunction()
    file(CONFIGURE OUTPUT ${QUIVELLA_SIGNING_INPUTS} CONTENT "unsigned\n")
    return()
endif()

foreach(input QUIVELLA_SIGN_PKCS12 QUIVELLA_SIGN_PASSWORD_FILE)
    if(${input} STREQUAL "")
        message(FATAL_ERROR "Signing with ${QUIVELLA_SIGN_PKCS12} needs the file of its password "
            "(QUIVELLA_SIGN_PASSWORD_FILE, SIGN_PASSWORD_FILE for make; an empty file for none)")
    endif()
    if(NOT IS_ABSOLUTE "${${input}}" OR NOT EXISTS "${${input}}" OR IS_DIRECTORY "${${input}}")
        message(FATAL_ERROR "${input}: no file ${${input}}")
    endif()
endforeach()
find_program(QUIVELLA_OSSLSIGNCODE osslsigncode)
if(NOT QUIVELLA_OSSLSIGNCODE)
    message(FATAL_ERROR "Signing needs osslsigncode (scripts/install-deps.sh --windows installs it)")
endif()

set(QUIVELLA_SIGN_SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/sign.cmake)
set(timestamp_option)
# The signature names the program's web site where project() states one.
set(homepage_option)
if(NOT PROJECT_HOMEPAGE_URL STREQUAL "")
    set(homepage_option "-i [==[${PROJECT_HOMEPAGE_URL}]==]")
endif()
if(NOT QUIVELLA_SIGN_TIMESTAMP_URL STREQUAL "")
    set(timestamp_option "-ts [==[${QUIVELLA_SIGN_TIMESTAMP_URL}]==]")
endif()
file(WRITE ${QUIVELLA_SIGN_SCRIPT} "# Signs QUIVELLA_SIGN_FILE in place; written by ${CMAKE_CURRENT_LIST_FILE}.
set(file \"\${QUIVELLA_SIGN_FILE}\")
file(REMOVE \"\${file}.signed\")
execute_process(COMMAND [==[${QUIVELLA_OSSLSIGNCODE}]==] sign
        -pkcs12 [==[${QUIVELLA_SIGN_PKCS12}]==] -readpass [==[${QUIVELLA_SIGN_PASSWORD_FILE}]==]
        -h sha256 -n [==[${PROJECT_NAME}]==] ${homepage_option} ${timestamp_option}
        -in \"\${file}\" -out \"\${file}.signed\"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    # Nothing unsigned may stay where a signed file is expected.
    file(REMOVE \"\${file}.signed\" \"\${file}\")
    message(FATAL_ERROR \"osslsigncode could not sign \${file} with [==[${QUIVELLA_SIGN_PKCS12}]==]; it is removed\")
endif()
file(RENAME \"\${file}.signed\" \"\${file}\")
")

function(quivella_sign_command variable file)
    set(${variable} COMMAND ${CMAKE_COMMAND} -DQUIVELLA_SIGN_FILE=${file} -P ${QUIVELLA_SIGN_SCRIPT} PARENT_SCOPE)
endfunction()

add_custom_target(windows_signing_inputs ALL
    COMMAND ${CMAKE_COMMAND} -DCERTIFICATE=${QUIVELLA_SIGN_PKCS12} -DPASSWORD_FILE=${QUIVELLA_SIGN_PASSWORD_FILE}
        -DTIMESTAMP=${QUIVELLA_SIGN_TIMESTAMP_URL} -DOUTPUT=${QUIVELLA_SIGNING_INPUTS}
        -P ${CMAKE_CURRENT_LIST_DIR}/SigningInputs.cmake
    BYPRODUCTS ${QUIVELLA_SIGNING_INPUTS}
    COMMENT "Checking the certificate, password file and time-stamp server the signatures use"
    VERBATIM)

# makensis runs these through the shell, with %1 the file to sign: every
# path stands in double quotes, inside which the shell would still read
# these characters. The whole command stands in NSIS's back quotes, as a
# path may hold a ' (none holds a `, which the shell would read too).
foreach(path IN ITEMS ${CMAKE_COMMAND} ${QUIVELLA_SIGN_SCRIPT})
    if(path MATCHES "[\"$`\\\\]")
        message(FATAL_ERROR "makensis cannot run the signing with ${path}: its path holds one of \" $ ` \\")
    endif()
endforeach()
set(sign "\"${CMAKE_COMMAND}\" \"-DQUIVELLA_SIGN_FILE=%1\" -P \"${QUIVELLA_SIGN_SCRIPT}\"")
set(QUIVELLA_NSIS_SIGNING "!uninstfinalize `${sign}` = 0\n!finalize `${sign}` = 0")
