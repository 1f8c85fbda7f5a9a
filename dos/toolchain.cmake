# The DOS build's compiler: the host's g++ emitting 16-bit real-mode code (32-bit instructions
# with size prefixes, so a 386 or later), freestanding, linked by ld with dos/zeltir.ld.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
find_program(CMAKE_CXX_COMPILER NAMES g++ REQUIRED)
find_program(CMAKE_ASM_NASM_COMPILER NAMES nasm REQUIRED)
find_program(CMAKE_LINKER NAMES ld REQUIRED)
find_program(CMAKE_OBJCOPY NAMES objcopy REQUIRED)
# These flags and no others: a distribution's CXXFLAGS from the environment (stack protector,
# fortified calls, control-flow markers that are no instructions on a 386) have no place in a
# .COM file.
set(CMAKE_CXX_FLAGS "-m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -ffunction-sections -fdata-sections -fno-threadsafe-statics -fno-pic -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables -mpreferred-stack-boundary=2"
    CACHE STRING "The DOS build's compiler flags" FORCE)
set(CMAKE_ASM_NASM_OBJECT_FORMAT elf32)
# The compiler checks link no program: there is no C library to link against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
