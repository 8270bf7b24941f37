# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh does the whole road).
# FOLIO_PACKAGE_MAINTAINER comes from data/CMakeLists.txt, whose changelog names it too.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME folio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${FOLIO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for multimedia publications")
set(CPACK_PACKAGE_DESCRIPTION
    "Folio plays multimedia publications: a folder with a description file, start.sml, and folders of "
    "pictures, protected page texts, MP3 music, videos and animations. It shows the publication's intro, its "
    "menus and its content pages with text columns and a music player.\n"
    "Open a publication by double-clicking its start.sml, by giving its folder on the command line, or by "
    "choosing the folder when the program starts. Authors get a page-text tool, a publication checker, a "
    "sample publication and its generator.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Libraries come from the binaries, but libarchive is opened by name when a page text is first read; the Song
# face is what publications name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13, fonts-arphic-uming, qt6-translations-l10n")
# Only animations need the web view; a reader without it sees empty animation boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6webenginewidgets6 (>= 6.4)")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianShlibsLocal.cmake)

include(CPack)
