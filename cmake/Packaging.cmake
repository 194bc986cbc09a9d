# A Debian package of what `cmake --install` installs: `cpack -G DEB`.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenlar-tovrel)
set(CPACK_PACKAGE_VENDOR "Quenlar Tovrel developers")
set(CPACK_PACKAGE_CONTACT "Quenlar Tovrel developers <dev@tovrel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop reader for the blogs of QQ Zone users")
set(CPACK_PACKAGE_DESCRIPTION "Quenlar Tovrel reads the blogs that users of QQ Zone (QQ空间) publish as RSS
feeds. One window holds a watch list of QQ numbers with display names, the
entries of the selected blog by title, and the entry on display, its body
shown in a browser view that runs no scripts.
.
A user is added by QQ number, named by an optional remark or by the blog's
title. Entries open in the user's web browser to be read in full.
.
The menu entry keeps the watch list in ~/.local/share/quenlar-tovrel; the
tovrel command reads list.xml in the folder it is started in.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# Debian ships no debugging symbols in the package itself.
set(CPACK_STRIP_FILES ON)
# The libraries the program links, found by dpkg-shlibdeps, plus what Qt
# loads at run time: the browser engine's helper process, the platform
# plugins, the SVG icon engine that draws the window's icon, Qt's SQLite
# driver that keeps the read marks, and Qt's own Chinese translations
# (buttons, the browser views' menus). One package a line.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(tovrel_depends
    libqt6webenginecore6-bin
    qt6-qpa-plugins
    libqt6svg6
    libqt6sql6-sqlite
    qt6-translations-l10n)
list(JOIN tovrel_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Fonts for the Chinese texts; xdg-open, which starts the web browser for
# 查看完整版 and 使用帮助.
set(tovrel_recommends
    fonts-wqy-zenhei
    xdg-utils)
list(JOIN tovrel_recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
include(CPack)
