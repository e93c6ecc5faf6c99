# Install rules: the program folder kept whole. /opt/sarvelon holds the programs beside
# KorvathDB, ports/ and engine.conf, links to this machine's tables
# (/var/opt/sarvelon/KorvathDB), serial port links (/etc/opt/sarvelon/ports) and engine
# configuration (/etc/opt/sarvelon/engine.conf, written by the administrator when the tables
# are on a server); /usr/bin links to the programs, and the console still finds
# /opt/sarvelon as its folder (the path of its executable, links resolved).
#
# Destinations are relative to the prefix, "/" unless given: `cmake --install build` installs
# this machine's copy, `cmake --install build --prefix DIR` (or DESTDIR) a tree under DIR.
# Component "console" is what the package holds; component "tables" writes the delivered
# tables where absent and sets the folders' modes, as the package's postinst does.

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "/" CACHE PATH "Install root" FORCE)
endif()

install(TARGETS sarvelon matrix-sim sarvelon-ports sarvelon-db sarvelon-mkdb sarvelon-mkconfig
        RUNTIME DESTINATION opt/sarvelon COMPONENT console)
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallLinks.cmake COMPONENT console)
# The user guide the console shows (F1): the guide in both languages with its pictures.
install(DIRECTORY ${SARVELON_BIN_DIR}/guide DESTINATION opt/sarvelon COMPONENT console)

install(FILES packaging/${SARVELON_APP_ID}.desktop DESTINATION usr/share/applications COMPONENT console)
install(FILES ${SARVELON_PACKAGING_DIR}/${SARVELON_APP_ID}.metainfo.xml DESTINATION usr/share/metainfo
        COMPONENT console)
install(FILES ui/icons/sarvelon.svg DESTINATION usr/share/icons/hicolor/scalable/apps
        RENAME ${SARVELON_APP_ID}.svg COMPONENT console)
foreach(size ${SARVELON_ICON_SIZES})
  install(FILES ${SARVELON_PACKAGING_DIR}/icons/${size}x${size}.png
          DESTINATION usr/share/icons/hicolor/${size}x${size}/apps RENAME ${SARVELON_APP_ID}.png
          COMPONENT console)
endforeach()
install(FILES ${SARVELON_PACKAGING_DIR}/man/sarvelon.1.gz ${SARVELON_PACKAGING_DIR}/man/matrix-sim.1.gz
              ${SARVELON_PACKAGING_DIR}/man/sarvelon-ports.1.gz ${SARVELON_PACKAGING_DIR}/man/sarvelon-db.1.gz
        DESTINATION usr/share/man/man1 COMPONENT console)
install(FILES packaging/copyright ${SARVELON_PACKAGING_DIR}/changelog.gz
        DESTINATION usr/share/doc/sarvelon COMPONENT console)
install(FILES packaging/lintian-overrides DESTINATION usr/share/lintian/overrides RENAME sarvelon
        COMPONENT console)

install(CODE "set(SARVELON_POSTINST \"${PROJECT_SOURCE_DIR}/packaging/postinst\")" COMPONENT tables)
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallTables.cmake COMPONENT tables)
