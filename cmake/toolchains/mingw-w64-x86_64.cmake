# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers.
#
# The -posix thread-model compilers are the ones with std::mutex and std::thread, which JUCE needs.
# Everything is linked statically (libgcc, libstdc++, winpthread), so a DLL or program built here
# imports only DLLs that ship with Windows.
#
# CINDERPEAK_MINGW_DEPS_PREFIX: where tools/windows/build-mingw-deps.sh installed the static libpng
# and libjpeg that Debian's JUCE expects from the system. When set (it defaults to the folder that
# script installs into), its headers are searched and the libraries are linked into every program
# and module. Set it empty to build without them (as the script does when it builds them).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw_triple x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${_mingw_triple}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_mingw_triple}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_mingw_triple}-windres REQUIRED)
find_program(CMAKE_AR NAMES ${_mingw_triple}-gcc-ar-posix ${_mingw_triple}-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES ${_mingw_triple}-gcc-ranlib-posix ${_mingw_triple}-ranlib REQUIRED)
find_program(CMAKE_STRIP NAMES ${_mingw_triple}-strip REQUIRED)
find_program(CMAKE_OBJDUMP NAMES ${_mingw_triple}-objdump)

# Libraries and headers come from the MinGW sysroot (and the deps prefix); programs run at build
# time are native. Packages may be found on the build machine too: Debian's JUCE config lives
# there, and its juceaide is a native program.
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(_mingw_static_runtime "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_mingw_static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_mingw_static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_mingw_static_runtime}")
# Release binaries are stripped as they are linked.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")

if(NOT DEFINED CINDERPEAK_MINGW_DEPS_PREFIX)
    get_filename_component(CINDERPEAK_MINGW_DEPS_PREFIX
        "${CMAKE_CURRENT_LIST_DIR}/../../build/windows-deps/prefix" ABSOLUTE)
endif()
set(CINDERPEAK_MINGW_DEPS_PREFIX "${CINDERPEAK_MINGW_DEPS_PREFIX}" CACHE PATH
    "Prefix holding the static MinGW libpng and libjpeg (empty: none)")
# The toolchain file is read again for each try_compile project: hand the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CINDERPEAK_MINGW_DEPS_PREFIX)

set(_mingw_default_libraries
    "-lkernel32 -luser32 -lgdi32 -lwinspool -lshell32 -lole32 -loleaut32 -luuid -lcomdlg32 -ladvapi32")

if(CINDERPEAK_MINGW_DEPS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH "${CINDERPEAK_MINGW_DEPS_PREFIX}")
    foreach(lang C CXX)
        set(CMAKE_${lang}_STANDARD_INCLUDE_DIRECTORIES "${CINDERPEAK_MINGW_DEPS_PREFIX}/include")
        # Debian's JUCE includes <png.h>, <jpeglib.h> and <zlib.h> but names no library to link on
        # Windows. These come last on every link line, after the objects and archives that use them,
        # followed by CMake's own default Windows libraries, which this setting replaces.
        set(CMAKE_${lang}_STANDARD_LIBRARIES
            "-L${CINDERPEAK_MINGW_DEPS_PREFIX}/lib -lpng16 -ljpeg -lz ${_mingw_default_libraries}")
    endforeach()
endif()
