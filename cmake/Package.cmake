# A Debian package of the install tree: cpack -G DEB in the build folder.
# Runtime dependencies are computed by dpkg-shlibdeps from the programs'
# own links; only what the libraries cannot tell is named here.
set(CPACK_PACKAGE_NAME "kelvovarnhold")
set(CPACK_PACKAGE_VERSION "${KELVO_VERSION}")
set(CPACK_PACKAGE_VENDOR "The kelvoVarnhold developers")
set(CPACK_PACKAGE_CONTACT "The kelvoVarnhold developers <developers@kelvo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "launcher for the online game kelvoVarnhold")
set(CPACK_PACKAGE_DESCRIPTION
  "Shows the game's login page and the game itself in the launcher's own
skinned windows, with shortcuts to the game site, the forum, the pay page
and customer service, a refresh menu, an icon in the notification area,
start at login and updates from the operator's site. The kelvo-post tool
lets installers and scripts close a running launcher.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${kelvo_homepage}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Chinese texts need a CJK font, and opening pages in the user's browser
# falls back to xdg-open; neither shows up in the programs' links.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-zenhei, xdg-utils")
# Root owns the files whoever builds the package.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# A build with unprotected updates (see the top-level CMakeLists.txt) is
# packaged only when the operator said so, when configuring or as
# cpack -D KELVO_ALLOW_UNSIGNED_UPDATES=ON.
if(KELVO_UNSIGNED_PLAIN_HTTP_UPDATES)
  set(kelvo_allow_unsigned "${KELVO_ALLOW_UNSIGNED_UPDATES}")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/PackageGuard.cmake.in"
                 "${PROJECT_BINARY_DIR}/PackageGuard.cmake" @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/PackageGuard.cmake")
endif()

include(CPack)
