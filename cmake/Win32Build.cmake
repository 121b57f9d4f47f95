# Settings of the Windows build (KELVO_PLATFORM win32), included by the top
# CMakeLists.txt in place of the Linux libraries' lookups.

# The folders built for Windows, in dependency order. A folder joins once
# its sources compile with mingw-w64: add its name here (and its tests'
# folder to KELVO_WIN32_TEST_FOLDERS below).
set(KELVO_FOLDERS platform res state net ui browser forms update app tools)

# Test folders under tests/ built for Windows; each one's CMakeLists.txt
# uses kelvo_add_test as on Linux, the cases then run under Wine.
set(KELVO_WIN32_TEST_FOLDERS support platform_text state win32 net win32_browser win32_windows
    win32_launcher installer_win win32_upgrade)

# The launcher's own number, for the programs' version resource.
file(STRINGS "${PROJECT_SOURCE_DIR}/app/GlobalModule.h" kelvo_version_line
  REGEX "LAUNCHER_VERSION = [0-9]+;")
string(REGEX MATCH "[0-9]+" KELVO_LAUNCHER_VERSION "${kelvo_version_line}")
if(NOT KELVO_LAUNCHER_VERSION OR KELVO_LAUNCHER_VERSION GREATER 65535)
  message(FATAL_ERROR "LAUNCHER_VERSION in app/GlobalModule.h not found or above 65535")
endif()

# Wide-character Windows calls by default; no min/max macros to clash with
# std::min and std::max; windows.h without the rarely used headers (a file
# that needs one, such as shellapi.h or objbase.h, includes it itself).
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
# The C runtime's thread-safe time functions (localtime_r) under their POSIX
# names, as the shared code calls them.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS)

# Everything linked in, so the programs need no DLL beside them that a
# player's Windows would lack.
add_link_options(-static -static-libgcc -static-libstdc++)

# GoogleTest compiled from Debian's sources with the cross compiler; the
# host's libgtest is for Linux only.
set(KELVO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")
macro(kelvo_win32_googletest)
  if(NOT EXISTS "${KELVO_GOOGLETEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest sources not found in ${KELVO_GOOGLETEST_SOURCE} (install googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${KELVO_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Not our code to keep warning-free.
  foreach(lib gtest gtest_main gmock gmock_main)
    target_compile_options(${lib} PRIVATE -w)
  endforeach()
  # The names find_package(GTest) gives on Linux.
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endmacro()
