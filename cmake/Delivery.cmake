# What the installed copy is called and who delivers it: the package, the desktop entry, the
# icon theme and the AppStream metadata all take these.
set(SARVELON_APP_ID com.sarvelon.Console)
set(SARVELON_MAINTAINER "Sarvelon developers <developers@sarvelon.example>")
set(SARVELON_RELEASE_DATE 2026-12-12)
set(SARVELON_RELEASE_DATE_RFC "Sat, 12 Dec 2026 12:00:00 +0000")
set(SARVELON_ICON_SIZES 16 22 24 32 48 64 128 256)
# Files made at build time for the install (icons, metadata, compressed documents).
set(SARVELON_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
