# A Debian package of what `cmake --install` installs: `cpack -G DEB`.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenlar-tovrel)
set(CPACK_PACKAGE_VENDOR "Quenlar Tovrel developers")
set(CPACK_PACKAGE_CONTACT "Quenlar Tovrel developers <dev@tovrel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop reader for the blogs of QQ Zone users")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# The libraries the program links, found by dpkg-shlibdeps, plus what Qt
# loads at run time: the browser engine's helper process and the platform
# plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-zenhei")
include(CPack)
