# The source that holds the archive digests a build of the game program
# accepts (see components/diabloexe/archivedigests.h). Included by the build, and run
# as a script (cmake -DARCHIVE=<file> -DOUTPUT=<source> -P) to hash an archive
# at build time.

# Stops the configuration unless the list holds at most two digests of 32
# hexadecimal digits each.
function(ombrevel_check_archive_digests digests)
  list(LENGTH digests count)
  if(count GREATER 2)
    message(FATAL_ERROR "OMBREVEL_ARCHIVE_MD5 holds ${count} digests; at most two are accepted")
  endif()
  foreach(digest IN LISTS digests)
    if(NOT digest MATCHES "^[0-9a-fA-F]+$")
      message(FATAL_ERROR "OMBREVEL_ARCHIVE_MD5: \"${digest}\" is not a hexadecimal MD5 digest")
    endif()
    string(LENGTH "${digest}" length)
    if(NOT length EQUAL 32)
      message(FATAL_ERROR "OMBREVEL_ARCHIVE_MD5: \"${digest}\" has ${length} digits, not 32")
    endif()
  endforeach()
endfunction()

# Writes the source, only when its text changes (so an unchanged digest
# relinks nothing).
function(ombrevel_write_archive_digests digests output)
  set(entries "")
  foreach(digest IN LISTS digests)
    string(TOLOWER "${digest}" digest)
    string(REGEX REPLACE "(..)" "0x\\1, " bytes "${digest}")
    string(REGEX REPLACE ", $" "" bytes "${bytes}")
    string(APPEND entries "        Misc::Md5Digest{${bytes}},\n")
  endforeach()
  set(text "// Made by the build (cmake/OmbrevelArchiveDigests.cmake); do not edit.\n")
  string(APPEND text "#include <components/diabloexe/archivedigests.h>\n\n")
  string(APPEND text "std::vector<Misc::Md5Digest> acceptedArchiveDigests()\n{\n")
  string(APPEND text "    return {\n${entries}")
  string(APPEND text "    };\n}\n")
  if(EXISTS "${output}")
    file(READ "${output}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${output}" "${text}")
endfunction()

# cmake -DCHECK=<digests separated by commas> -P: the configure-time check
# alone, for its tests.
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED CHECK)
  string(REPLACE "," ";" digests "${CHECK}")
  ombrevel_check_archive_digests("${digests}")
endif()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED ARCHIVE AND DEFINED OUTPUT)
  file(MD5 "${ARCHIVE}" digest)
  ombrevel_write_archive_digests("${digest}" "${OUTPUT}")
endif()
