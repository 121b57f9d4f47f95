# Cross-building the Windows program on a Debian host with mingw-w64's
# posix-thread compilers: the win32-thread ones lack std::thread and
# std::jthread, which the launcher's workers use. Only 64-bit: Wine here
# cannot run 32-bit programs, so a 32-bit build could not be tested.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(kelvo_mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${kelvo_mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kelvo_mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${kelvo_mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${kelvo_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Cross-built test programs run under Wine through this wrapper, which uses
# the private prefix scripts/lib/wine.sh prepares.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/lib/wine-run)
