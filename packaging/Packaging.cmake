# Installed layout and the Debian package. Included from the top CMakeLists.txt.
#   cmake --install build --prefix /tmp/skyvane    bin/skyvane, share/skyvane/{data,site}, ...
#   cd build && cpack -G DEB                        skyvane_1.1.10_amd64.deb
include(GNUInstallDirs)

set(SKYVANE_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(SKYVANE_PACKAGE_VERSION
  "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_TWEAK}")

# The program and its data files are installed by src/app; the vendor's site copy beside
# them, found the same way (../share/skyvane/site from the program).
if(EXISTS ${CMAKE_SOURCE_DIR}/site)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/site/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/skyvane/site)
endif()

install(FILES ${SKYVANE_PACKAGING_DIR}/skyvane.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${SKYVANE_PACKAGING_DIR}/invalid.skyvane.Skyvane.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${SKYVANE_PACKAGING_DIR}/icons/skyvane.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${SKYVANE_PACKAGING_DIR}/icons/hicolor/${size}x${size}/apps/skyvane.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual page and Debian's documentation files, compressed without time stamps.
set(SKYVANE_GZ_DIR ${CMAKE_BINARY_DIR}/packaging)
foreach(doc skyvane.1 changelog.Debian)
  add_custom_command(OUTPUT ${SKYVANE_GZ_DIR}/${doc}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SKYVANE_GZ_DIR}
    COMMAND gzip -9 -n -c ${SKYVANE_PACKAGING_DIR}/${doc} > ${SKYVANE_GZ_DIR}/${doc}.gz
    DEPENDS ${SKYVANE_PACKAGING_DIR}/${doc}
    VERBATIM)
endforeach()
add_custom_target(skyvane_docs ALL DEPENDS
  ${SKYVANE_GZ_DIR}/skyvane.1.gz ${SKYVANE_GZ_DIR}/changelog.Debian.gz)
install(FILES ${SKYVANE_GZ_DIR}/skyvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${SKYVANE_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/skyvane)
# A native package (no Debian revision): its changelog is changelog.gz.
install(FILES ${SKYVANE_GZ_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/skyvane
  RENAME changelog.gz)

# ---- Debian package ----
set(CPACK_PACKAGE_NAME skyvane)
set(CPACK_PACKAGE_VENDOR "Skyvane developers")
set(CPACK_PACKAGE_CONTACT "Skyvane developers <skyvane@skyvane.invalid>")
set(CPACK_PACKAGE_VERSION ${SKYVANE_PACKAGE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop companion for amateur astronomers")
set(CPACK_PACKAGE_DESCRIPTION
  "Skyvane shows live space television and radio channels, the SOHO spacecraft's\nreal-time solar images, astronomy web pages and an audio-input oscilloscope\nin one window, and waits in the notification area.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://www.skyvane.invalid/")
# The dependencies are the libraries the program links, from dpkg-shlibdeps (the web
# engine's library brings its helper process along).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "fonts-liberation2, gstreamer1.0-plugins-good, gstreamer1.0-libav, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pavucontrol")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
