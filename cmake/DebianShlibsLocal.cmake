# Run by CPack once the package's files are staged, before dpkg-shlibdeps reads them: Qt WebEngine, which only
# the web view module links, maps to no dependency, so it stays a recommendation instead of a requirement.
# CPack removes the debian folder before it builds the package.
file(WRITE ${CPACK_TEMPORARY_DIRECTORY}/debian/shlibs.local
     "libQt6WebEngineCore 6\nlibQt6WebEngineWidgets 6\n")
