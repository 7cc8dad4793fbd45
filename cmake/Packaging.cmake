# Installation under CMAKE_INSTALL_PREFIX and the Debian package built by CPack.
# The programs live in one folder with the styles and channel logos beside them, as in
# the build tree, so "beside the program" means the same everywhere; /usr/bin holds links.
include(GNUInstallDirs)
set(TESSALY_PKG_NAME tessaly-viewer)
set(TESSALY_APP_DIR lib/${TESSALY_PKG_NAME})

install(TARGETS TessalyViewer tessaly tessaly-media RUNTIME DESTINATION ${TESSALY_APP_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Styles DESTINATION ${TESSALY_APP_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/src/export/ExportTemplate.xls DESTINATION ${TESSALY_APP_DIR})
install(DIRECTORY DESTINATION ${TESSALY_APP_DIR}/Images)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/db/schema/ DESTINATION ${CMAKE_INSTALL_DATADIR}/${TESSALY_PKG_NAME}/schema)

# Relative links, so that they also work inside a throw-away root.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/links)
foreach(program TessalyViewer tessaly)
  file(CREATE_LINK ../${TESSALY_APP_DIR}/${program} ${CMAKE_BINARY_DIR}/links/${program} SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/links/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

# The recording-health service, one instance per channel a recorder machine records.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tessaly-health@.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${TESSALY_PKG_NAME}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/${TESSALY_PKG_NAME}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/${TESSALY_PKG_NAME}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${TESSALY_PKG_NAME}.png)
endforeach()

# Man pages from the programs' own --help and --version.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(pages)
  set(name_TessalyViewer "desktop viewer for a broadcast-monitoring archive")
  set(name_tessaly "command-line tool of the broadcast-monitoring archive viewer")
  foreach(program TessalyViewer tessaly)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              ${HELP2MAN} --no-info --section=1 "--name=${name_${program}}" --output=${page}
              $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${page}
      DEPENDS ${program}
      COMMENT "Man page of ${program}"
      VERBATIM)
    list(APPEND pages ${page}.gz)
  endforeach()
  add_custom_target(tessaly_man ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no man pages")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TESSALY_PKG_NAME})
set(CPACK_PACKAGE_VENDOR "Quarvik")
set(CPACK_PACKAGE_CONTACT "Tessaly Viewer maintainers <tessaly@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop viewer for a broadcast-monitoring archive")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${TESSALY_PKG_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# The linked libraries (Qt 6, libmpv, FFmpeg) come from dpkg-shlibdeps; these are loaded
# at run time or started as programs, so no library lookup can find them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6sql6-sqlite, libqt6sql6-mysql, libqt6sql6-odbc, tdsodbc, unixodbc, ffmpeg")
# The network shares of TConfig.ini are mounted through GVfs (gio, its SMB backend and
# its FUSE folder); the secret store for the remembered password is loaded by QtKeychain at
# run time.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "man-db, libglib2.0-bin, gvfs-backends, gvfs-fuse, libsecret-1-0")
include(CPack)
