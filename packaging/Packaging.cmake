# The installed layout and the Debian package (`make package`, or `cpack -G DEB` in a build
# folder). Included by the top-level CMakeLists.txt once the programs are defined.
#
#   <prefix>/bin/stormcalc, stormcalc-cli            the two programs
#   <prefix>/share/applications/stormcalc.desktop    the menu entry
#   <prefix>/share/icons/hicolor/<n>x<n>/apps/       the icon (PNG sizes and the SVG)
#   <prefix>/share/stormcalc/软件说明书.html          the manual
#   <prefix>/share/stormcalc/res/                    the applicability-area pictures
#
# The programs find the share/stormcalc folder relative to their own (Paths::packageDataDir),
# and keep the user's own files in the per-user data folder when installed under /usr
# (Paths::isPackageInstall), so nothing here needs a post-install script: the icon cache and
# the menu are refreshed by the triggers of the Debian packages that own them.
include(GNUInstallDirs)

set(STORM_PACKAGE_DATA_DIR "${CMAKE_INSTALL_DATADIR}/stormcalc")
set(_storm_packaging "${CMAKE_SOURCE_DIR}/packaging")

install(TARGETS stormcalc stormcalc-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${_storm_packaging}/stormcalc.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(size 16 32 48 64 128 256)
  install(FILES "${_storm_packaging}/icons/hicolor/${size}x${size}/apps/stormcalc.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${_storm_packaging}/icons/stormcalc.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${_storm_packaging}/软件说明书.html" DESTINATION "${STORM_PACKAGE_DATA_DIR}")
# The build folder holds the programs in bin/ and the manual where an install has it, so
# 帮助 finds it (Paths::manualDirs) when the program runs straight from the build folder.
configure_file("${_storm_packaging}/软件说明书.html" "${CMAKE_BINARY_DIR}/${STORM_PACKAGE_DATA_DIR}/软件说明书.html" COPYONLY)
# No picture ships yet; the folder is there for the ones a later package brings (the user's
# own pictures go into res of the per-user data folder, which is searched first).
install(DIRECTORY DESTINATION "${STORM_PACKAGE_DATA_DIR}/res")

# ---------------------------------------------------------------------------------------
# The Debian package.
set(STORM_PACKAGE_MAINTAINER "quellmar <packages@nimbrel.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "stormcalc")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "quellmar")
set(CPACK_PACKAGE_CONTACT "${STORM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Storm intensity and rainwater drainage calculator (澜禾最新暴雨强度公式)")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# The package goes into the build folder, where the package test looks for it.
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
# Debug information stays in the build; the installed programs are stripped.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT") # stormcalc_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${STORM_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${STORM_MAKER_HOST}")
# The first line of the control file's description is the summary above; CPack wraps this.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Computes the storm intensity from the storm-intensity formulas of \
Chinese provinces and cities and the design flow, and sizes roof drainage and outdoor pipes and ditches, \
writing a calculation book. Includes a pipe tool, a ditch tool and the command-line program stormcalc-cli.")
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Qt, SQLCipher, libzip and OpenSSL come from dpkg-shlibdeps (needs the `file` program and
# dpkg-dev); what the programs load without linking is named here: the Chinese fonts the
# windows and the calculation book are drawn with, and Qt's Chinese translations (the
# texts of the system dialogs, context menus and standard buttons).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, qt6-translations-l10n")

include(CPack)
unset(_storm_packaging)
