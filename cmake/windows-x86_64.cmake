# Cross-compiles for 64-bit Windows with Debian's mingw-w64 and the Qt that
# scripts/build-qt-windows.sh builds:
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix-thread flavour: the win32 one has no std::thread or std::mutex.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Same default and override as the build script. try_compile projects re-read
# this file, so a value given with -D is handed on to them.
if(NOT ZR5310_QT_WINDOWS_DIR)
  if(NOT "$ENV{ZR5310_QT_WINDOWS_DIR}" STREQUAL "")
    set(ZR5310_QT_WINDOWS_DIR "$ENV{ZR5310_QT_WINDOWS_DIR}")
  else()
    set(ZR5310_QT_WINDOWS_DIR /var/cache/zr5310-firmup/qt6-windows-x86_64)
  endif()
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZR5310_QT_WINDOWS_DIR)

# Libraries, headers and CMake packages come from the Windows side only, so
# the host's Linux Qt is never picked up by mistake; programs run on the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${ZR5310_QT_WINDOWS_DIR}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# moc, rcc and uic are the host's Qt of the same version. Debian keeps its
# CMake packages under the multiarch folder, which Qt would not guess from /usr.
set(QT_HOST_PATH /usr CACHE PATH "Host Qt that provides moc, rcc and uic")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH
    "CMake packages of the host Qt")
