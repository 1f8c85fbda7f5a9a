# ZELTIR.COM from the top-level build: dos/ as a project of its own, with its own toolchain
# (dos/toolchain.cmake) and build directory (<build>/dos), where g++ can emit 16-bit code and
# nasm is installed. ZELTIR_COM is then the file's path, empty otherwise.
set(ZELTIR_COM "")
find_program(ZELTIR_NASM nasm)
set(dos_probe ${CMAKE_BINARY_DIR}/dos-probe.cpp)
file(WRITE ${dos_probe} "#include <cstdint>\n#include <cstring>\n#include <cstdlib>\n#include <cstdio>\nint probe() { return int(std::strlen(\"x\")); }\n")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -m16 -march=i386 -ffreestanding -std=c++20 -fsyntax-only ${dos_probe}
                RESULT_VARIABLE dos_probe_result OUTPUT_QUIET ERROR_QUIET)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT dos_probe_result EQUAL 0 OR NOT ZELTIR_NASM)
  message(STATUS "ZELTIR.COM: not built (it needs g++ with g++-multilib for -m16, and nasm)")
  return()
endif()

include(ExternalProject)
set(dos_binary_dir ${CMAKE_BINARY_DIR}/dos)
ExternalProject_Add(zeltir_com
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/dos
  BINARY_DIR ${dos_binary_dir}
  CMAKE_ARGS --toolchain ${CMAKE_SOURCE_DIR}/dos/toolchain.cmake -DZELTIR_WERROR=${ZELTIR_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${dos_binary_dir}/ZELTIR.COM
  USES_TERMINAL_BUILD ON)
set(ZELTIR_COM ${dos_binary_dir}/ZELTIR.COM)
install(FILES ${ZELTIR_COM} DESTINATION ${CMAKE_INSTALL_DATADIR}/zeltir)
