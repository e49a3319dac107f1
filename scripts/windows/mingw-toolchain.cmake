# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers (the posix thread model,
# which std::thread and Qt need). Used for Qt itself, the libraries Albumino links with and
# Albumino; scripts/windows/build.sh passes it to each of them.
#
# The prefixes the Windows libraries were installed into are searched besides MinGW's own
# folder: ALBUMINO_WINDOWS_ROOTS, a CMake list given on the command line or in the environment.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(albumino_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${albumino_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${albumino_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${albumino_mingw}-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)

if(NOT ALBUMINO_WINDOWS_ROOTS AND DEFINED ENV{ALBUMINO_WINDOWS_ROOTS})
    set(ALBUMINO_WINDOWS_ROOTS "$ENV{ALBUMINO_WINDOWS_ROOTS}")
endif()
# The checks CMake compiles on its own (try_compile) read this file again: they get the list too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ALBUMINO_WINDOWS_ROOTS)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${albumino_mingw} ${ALBUMINO_WINDOWS_ROOTS})
# Programs run on the build machine; headers, libraries and CMake packages come from the
# Windows prefixes only, never from Debian's own.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config files (libxlsxwriter's) are read from the Windows prefixes alone, so that Debian's
# own .pc files, which name Linux libraries, are never found.
set(albumino_pkgconfig_dirs "")
foreach(root IN LISTS ALBUMINO_WINDOWS_ROOTS)
    list(APPEND albumino_pkgconfig_dirs ${root}/lib/pkgconfig ${root}/share/pkgconfig)
endforeach()
string(REPLACE ";" ":" albumino_pkgconfig_dirs "${albumino_pkgconfig_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${albumino_pkgconfig_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
