# `make package`: one Debian package of the install's component "console"; the postinst
# writes the tables, the postrm removes them on purge (packaging/).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sarvelon)
set(CPACK_PACKAGE_VENDOR "Sarvelon developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator console for audio/video crosspoint matrix switchers")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "An operator console for audio/video crosspoint matrix switchers of up to"
  "72 inputs and 72 outputs on the video, audio and composite layers, reached"
  "over RS-232 or TCP. Operators route on a grid, store and recall presets and"
  "switch power saving, mute and freeze; administrators keep the catalogue of"
  "matrices and the users."
  ""
  "The package holds the console (sarvelon), a matrix simulator for training"
  "and testing without hardware (matrix-sim), sarvelon-ports, which links"
  "the console's COM ports to the serial devices of the machine, and"
  "sarvelon-db, which puts the tables of several operator positions on one"
  "PostgreSQL server.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};console;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SARVELON_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beyond the shared libraries (libpq among them: a console reaches a server's tables through
# it): the Chinese glyphs, Qt's SVG plugins that draw the icons, and addgroup for the
# postinst. The server itself usually runs elsewhere.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, fonts-noto-cjk, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postgresql")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/postinst;${PROJECT_SOURCE_DIR}/packaging/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
