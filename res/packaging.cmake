# The Debian package: `cpack -G DEB` in the build folder makes
# larkspan_<version>_<arch>.deb of everything the install rules install.
# Its dependencies on shared libraries come from dpkg-shlibdeps; what the
# program loads or runs without linking to it is named here.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME larkspan)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora <support@example.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shipping mark printer with carton numbers that count up")
set(CPACK_PACKAGE_DESCRIPTION "Larkspan prints shipping marks: the labels stuck on export cartons, each
with the same design and its own carton number. Import a design (a picture,
or the first page of a DOC/DOCX document), place the number on it, pick its
font, size, colour and direction and the range of numbers, and print the
whole run in one go, one or two labels per sheet. Its interface is in
Simplified Chinese.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.com/larkspan")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's window-system plugins, its SQLite driver for the ledger and libcups
# (loaded, not linked) and a font that covers Chinese. A shared ledger
# needs libqt6sql6-psql as well.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite, libcups2 (>= 2.2), fonts-wqy-microhei | fonts-noto-cjk")
# Documents are converted by LibreOffice Writer and spreadsheet packing lists
# by LibreOffice Calc; Qt's dialogs speak Chinese
# with its translations; printing goes through a CUPS server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "libreoffice-writer-nogui | libreoffice-writer, libreoffice-calc-nogui | libreoffice-calc, qt6-translations-l10n, cups, poppler-utils, fonts-liberation2, libqt6sql6-psql")

include(CPack)
