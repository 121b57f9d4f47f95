# Installing the launcher as a desktop application: the two programs, a
# menu entry with the icon in every hicolor size we draw, AppStream
# metainfo for software centres, and the documents a Debian package needs.
include(GNUInstallDirs)

# One version for everything that names one: the launcher's own number.
file(STRINGS "${PROJECT_SOURCE_DIR}/app/GlobalModule.h" kelvo_version_line
  REGEX "LAUNCHER_VERSION = [0-9]+;")
string(REGEX MATCH "[0-9]+" KELVO_VERSION "${kelvo_version_line}")
if(NOT KELVO_VERSION)
  message(FATAL_ERROR "LAUNCHER_VERSION not found in app/GlobalModule.h")
endif()

set(KELVO_APP_ID "example.kelvo.varnhold")
# Software centres fetch screenshots from the web. The pictures are the ones
# in docs/screenshots/, published under this address by their file names.
set(KELVO_SCREENSHOT_URL "${KELVO_MAIN_SITE}/screenshots" CACHE STRING
  "Address under which the files of docs/screenshots/ are published")

set(kelvo_packaging_dir "${PROJECT_SOURCE_DIR}/packaging")
set(kelvo_packaging_out "${PROJECT_BINARY_DIR}/packaging")

# The launcher goes where the system keeps games (/usr/games in a Debian
# package); kelvo-post stays in the ordinary command folder, on the PATH of
# the installers and root shells that call it.
set(KELVO_INSTALL_GAMESDIR "games" CACHE PATH "Folder for the launcher, relative to the prefix")
install(TARGETS kelvoVarnhold RUNTIME DESTINATION ${KELVO_INSTALL_GAMESDIR})
install(TARGETS kelvo-post RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The menu entry starts the installed program by its full path, so a prefix
# outside PATH works too; the path is known only when installing.
install(CODE "
  set(KELVO_DESKTOP_TEMPLATE \"${kelvo_packaging_dir}/kelvoVarnhold.desktop.in\")
  set(KELVO_APP_ID \"${KELVO_APP_ID}\")
  set(KELVO_BINDIR \"${KELVO_INSTALL_GAMESDIR}\")
  set(KELVO_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake\")
")

foreach(size 16 24 32 48 64 128 256)
  install(FILES "${PROJECT_SOURCE_DIR}/res/icon/151-${size}.png"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${KELVO_APP_ID}.png)
endforeach()

# One <screenshot> per picture in docs/screenshots/: the captioned pictures
# of the demo's journey first, in that order (the first is the default),
# then any other picture in file-name order, captioned from its file name
# ("06-game_menu.png" reads "Game menu").
set(kelvo_known_screenshots
  "01-login-screen.png|The login screen with the game's login page"
  "02-game-window.png|The game window, full screen, with its title-bar shortcuts"
  "06-game-windowed.png|The game window in its windowed mode, centred on the desktop"
  "07-refresh-menu.png|The refresh menu: reload the game, clear the cache, start at login"
  "08-tray-icon.png|Hidden to the system tray: the launcher's icon and its tooltip"
  "05-close-question.png|Closing the login screen asks before the launcher quits"
  "03-retry-label.png|A login page that cannot be reached offers a retry"
  "04-update-offer.png|A newer version is offered before it installs itself")
file(GLOB kelvo_screenshot_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/docs/screenshots/*.png")
list(SORT kelvo_screenshot_files)
set(kelvo_screenshots "")
foreach(known IN LISTS kelvo_known_screenshots)
  string(REGEX REPLACE "\\|.*" "" known_file "${known}")
  if(EXISTS "${PROJECT_SOURCE_DIR}/docs/screenshots/${known_file}")
    list(APPEND kelvo_screenshots "${known}")
    list(REMOVE_ITEM kelvo_screenshot_files "${PROJECT_SOURCE_DIR}/docs/screenshots/${known_file}")
  endif()
endforeach()
foreach(shot IN LISTS kelvo_screenshot_files)
  get_filename_component(shot_file "${shot}" NAME)
  get_filename_component(shot_stem "${shot}" NAME_WE)
  string(REGEX REPLACE "^[0-9]+[-_ ]*" "" caption "${shot_stem}")
  string(REGEX REPLACE "[-_]+" " " caption "${caption}")
  string(SUBSTRING "${caption}" 0 1 first)
  string(SUBSTRING "${caption}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  list(APPEND kelvo_screenshots "${shot_file}|${first}${rest}")
endforeach()
# Text placed between XML tags: the two characters that would end it.
function(kelvo_xml_text out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
string(REGEX REPLACE "/+$" "" kelvo_screenshot_base "${KELVO_SCREENSHOT_URL}")
string(REGEX REPLACE "/+$" "" kelvo_homepage "${KELVO_GAME_SITE}")
kelvo_xml_text(KELVO_METAINFO_HOMEPAGE "${kelvo_homepage}/")
set(KELVO_METAINFO_SCREENSHOTS "")
set(kelvo_screenshot_type " type=\"default\"")
foreach(shot IN LISTS kelvo_screenshots)
  string(REGEX REPLACE "\\|.*" "" shot_file "${shot}")
  string(REGEX REPLACE "^[^|]*\\|" "" caption "${shot}")
  kelvo_xml_text(caption "${caption}")
  kelvo_xml_text(shot_url "${kelvo_screenshot_base}/${shot_file}")
  string(APPEND KELVO_METAINFO_SCREENSHOTS
    "    <screenshot${kelvo_screenshot_type}>\n"
    "      <caption>${caption}</caption>\n"
    "      <image type=\"source\">${shot_url}</image>\n"
    "    </screenshot>\n")
  set(kelvo_screenshot_type "")
endforeach()
if(KELVO_METAINFO_SCREENSHOTS)
  string(PREPEND KELVO_METAINFO_SCREENSHOTS "  <screenshots>\n")
  string(APPEND KELVO_METAINFO_SCREENSHOTS "  </screenshots>\n")
endif()
configure_file("${kelvo_packaging_dir}/kelvoVarnhold.metainfo.xml.in"
  "${kelvo_packaging_out}/${KELVO_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${kelvo_packaging_out}/${KELVO_APP_ID}.metainfo.xml"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog are compressed without a time stamp, so
# the same sources give the same bytes; Debian wants the licence and the
# changelog beside every package.
find_program(GZIP gzip REQUIRED)
set(kelvo_compressed "")
foreach(page kelvoVarnhold.6 kelvo-post.1)
  configure_file("${kelvo_packaging_dir}/${page}.in" "${kelvo_packaging_out}/${page}" @ONLY)
endforeach()
foreach(source IN ITEMS "${kelvo_packaging_out}/kelvoVarnhold.6" "${kelvo_packaging_out}/kelvo-post.1"
                        "${kelvo_packaging_dir}/changelog")
  get_filename_component(name "${source}" NAME)
  add_custom_command(
    OUTPUT "${kelvo_packaging_out}/${name}.gz"
    COMMAND sh -c "\"$1\" -9nc \"$2\" > \"$3\"" sh "${GZIP}" "${source}" "${kelvo_packaging_out}/${name}.gz"
    DEPENDS "${source}"
    VERBATIM)
  list(APPEND kelvo_compressed "${kelvo_packaging_out}/${name}.gz")
endforeach()
add_custom_target(kelvo_packaging_docs ALL DEPENDS ${kelvo_compressed})
install(FILES "${kelvo_packaging_out}/kelvoVarnhold.6.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES "${kelvo_packaging_out}/kelvo-post.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${kelvo_packaging_dir}/copyright" "${kelvo_packaging_out}/changelog.gz"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/kelvovarnhold")
