# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DCERTIFICATE=<file.p12> -DPASSWORD_FILE=<file> -DTIMESTAMP=<url or ""> -DOUTPUT=<file> -P SigningInputs.cmake
#
# Writes OUTPUT, which stands for what the signatures depend on, and leaves
# it untouched when nothing changed, so that the rules that sign run again
# exactly when one of these did: the certificate's path and the SHA-256 of
# its bytes, a SHA-256 of the password file's bytes together with the
# certificate's hash (the password itself is never written), and the
# time-stamp server.
cmake_minimum_required(VERSION 3.25)
foreach(var CERTIFICATE PASSWORD_FILE OUTPUT)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "SigningInputs.cmake: -D${var}= is missing")
    endif()
endforeach()
foreach(input CERTIFICATE PASSWORD_FILE)
    if(NOT EXISTS "${${input}}" OR IS_DIRECTORY "${${input}}")
        message(FATAL_ERROR "SigningInputs.cmake: no file ${${input}} (${input})")
    endif()
endforeach()
file(SHA256 "${CERTIFICATE}" certificate_hash)
file(READ "${PASSWORD_FILE}" password HEX)
string(SHA256 password_hash "quivella-signing ${certificate_hash} ${password}")
unset(password)
file(WRITE "${OUTPUT}.new" "certificate ${CERTIFICATE}
certificate SHA-256 ${certificate_hash}
password file SHA-256 with the certificate's ${password_hash}
time-stamp server ${TIMESTAMP}
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
