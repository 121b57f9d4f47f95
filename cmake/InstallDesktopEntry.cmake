# Runs at install time: writes the menu kelvo_entry with the kelvo_launcher's path under
# the prefix this installation really uses, which `cmake --install --prefix`
# and cpack decide only then. Expects KELVO_DESKTOP_TEMPLATE, KELVO_APP_ID,
# KELVO_BINDIR and KELVO_DATADIR (the last two as GNUInstallDirs gives them).
if(IS_ABSOLUTE "${KELVO_BINDIR}")
  set(kelvo_launcher "${KELVO_BINDIR}/kelvoVarnhold")
else()
  set(kelvo_launcher "${CMAKE_INSTALL_PREFIX}/${KELVO_BINDIR}/kelvoVarnhold")
endif()
if(kelvo_launcher MATCHES "[\n\r]")
  message(FATAL_ERROR "The launcher's path must not contain line breaks: ${kelvo_launcher}")
endif()

# Exec quoting: inside double quotes, quotes, dollars, backquotes and
# backslashes are escaped and a percent sign is doubled; every value then
# escapes its backslashes once more.
string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" kelvo_exec "${kelvo_launcher}")
string(REPLACE "%" "%%" kelvo_exec "${kelvo_exec}")
string(REPLACE "\\" "\\\\" KELVO_DESKTOP_EXEC "\"${kelvo_exec}\"")
string(REPLACE "\\" "\\\\" KELVO_DESKTOP_TRYEXEC "${kelvo_launcher}")

file(READ "${KELVO_DESKTOP_TEMPLATE}" kelvo_entry)
string(CONFIGURE "${kelvo_entry}" kelvo_entry @ONLY)

# Written straight into place, so installs running side by side never share
# an intermediate file.
if(IS_ABSOLUTE "${KELVO_DATADIR}")
  set(kelvo_folder "${KELVO_DATADIR}/applications")
else()
  set(kelvo_folder "${CMAKE_INSTALL_PREFIX}/${KELVO_DATADIR}/applications")
endif()
set(kelvo_target "$ENV{DESTDIR}${kelvo_folder}/${KELVO_APP_ID}.desktop")
message(STATUS "Installing: ${kelvo_target}")
file(WRITE "${kelvo_target}" "${kelvo_entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${kelvo_folder}/${KELVO_APP_ID}.desktop")
