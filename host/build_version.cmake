# Writes the header of the build's version line for --version: the project's version and the
# commit it was built from, or what a package build names it by (it builds from a tree without
# git); the date only where SOURCE_DATE_EPOCH gives one (a package build takes its changelog's),
# so that the same sources make the same binaries whenever they are built. Run at every build,
# so that a new commit names itself without a reconfigure; the header is written only when its
# text changes, so that an unchanged one rebuilds nothing.
#
# In: OUT (the header), VERSION (the project's), GIVEN (ZELTIR_BUILD_VERSION), GIT (or empty),
# SOURCE_DIR.
set(build_version "${GIVEN}")
if(NOT build_version)
  set(build_version "${VERSION}")
  if(GIT)
    execute_process(COMMAND ${GIT} describe --always --dirty
                    WORKING_DIRECTORY ${SOURCE_DIR}
                    OUTPUT_VARIABLE git_version OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE git_result)
    if(git_result EQUAL 0 AND git_version)
      set(build_version "${VERSION} (git ${git_version})")
    endif()
  endif()
endif()
set(build_date "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP build_date "%Y-%m-%d" UTC)
endif()
foreach(text build_version build_date)
  string(REPLACE "\\" "\\\\" ${text} "${${text}}")
  string(REPLACE "\"" "\\\"" ${text} "${${text}}")
endforeach()
set(header "#pragma once\n// Written by host/build_version.cmake at every build.\n#define ZELTIR_BUILD_VERSION \"${build_version}\"\n#define ZELTIR_BUILD_DATE \"${build_date}\"\n")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL header)
  file(WRITE "${OUT}" "${header}")
endif()
