# What `make install` puts beside the programs (the menu entry, the icons, the
# GEDCOM file type, the manual pages, copyright and changelog), and the Debian
# package that `make package` builds from the same install rules. Included by
# the top-level CMakeLists.txt; the programs install themselves in their folders.

set(packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_out})

# Manual pages and the changelog are installed compressed, as Debian expects;
# -n keeps name and time out of the archive, so that builds are reproducible.
function(quarnel_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND gzip -9nc ${source} > ${target}
    DEPENDS ${source}
    VERBATIM)
endfunction()

set(manual_pages ged-export.1)
if(QUARNEL_WINDOW)
  list(APPEND manual_pages quarnel.1)
endif()
set(compressed)
foreach(page IN LISTS manual_pages)
  quarnel_gzip(${packaging_dir}/man/${page} ${packaging_out}/${page}.gz)
  list(APPEND compressed ${packaging_out}/${page}.gz)
  install(FILES ${packaging_out}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
quarnel_gzip(${packaging_dir}/changelog ${packaging_out}/changelog.gz)
list(APPEND compressed ${packaging_out}/changelog.gz)
add_custom_target(packaging_files ALL DEPENDS ${compressed})

install(FILES ${packaging_out}/changelog.gz ${packaging_dir}/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarnel)

if(QUARNEL_WINDOW)
  install(FILES ${packaging_dir}/quarnel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${packaging_dir}/quarnel-mime.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME quarnel.xml)
  foreach(size 16 32)
    install(FILES ${PROJECT_SOURCE_DIR}/src/window/icons/quarnel-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quarnel.png)
  endforeach()
endif()

# ---- The Debian package: quarnel_<version>_<architecture>.deb

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarnel)
set(CPACK_PACKAGE_VENDOR Orvenk)
set(QUARNEL_MAINTAINER "Quarnel-Entwickler <quarnel@orvenk.example>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUARNEL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "GEDCOM-Dateien als Text, Datenbank oder Excel-Arbeitsmappe exportieren")
# Read by cpack when it builds the package.
set(CPACK_PACKAGE_DESCRIPTION_FILE ${packaging_dir}/description)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The libraries the programs link come from dpkg-shlibdeps (libxlsxwriter4
# for the .xlsx workbook among them, named by hand as well); libqt6gui6 among
# them also holds the window's X11 platform plugin. What the window loads
# by name is added by hand: Qt's German texts for the standard buttons and
# the font the window's designed sizes were measured with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxlsxwriter4")
if(QUARNEL_WINDOW)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, qt6-translations-l10n, fonts-liberation2")
endif()
# The package holds the programs without their debugging information.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
