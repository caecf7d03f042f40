# Desktop installation and the Debian package.
#
#   cmake --install build [--prefix DIR]     the game, its content and the desktop files
#   (cd build && cpack -G DEB)               build/quillmoor-parking_<version>_<arch>.deb
#
# Layout under the prefix (Freedesktop conventions; the identifier is the one in
# content/config/app.json):
#   bin/quillmoor-parking
#   share/quillmoor-parking/content/...                      found from the executable's folder
#   share/applications/com.quillmoor.parking.desktop
#   share/icons/hicolor/256x256/apps/com.quillmoor.parking.png   (tools/desktop/make_icon.py)
#   share/metainfo/com.quillmoor.parking.metainfo.xml          (AppStream)

if(NOT TARGET quillmoor-parking)
  return()
endif()

set(QM_APP_ID com.quillmoor.parking)

install(TARGETS quillmoor-parking RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(DIRECTORY ${QM_CONTENT_DIR}/ DESTINATION ${QM_INSTALL_CONTENT_DIR} COMPONENT game)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${QM_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${QM_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps COMPONENT game)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${QM_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)

set(CPACK_PACKAGE_NAME quillmoor-parking)
set(CPACK_PACKAGE_VENDOR "Quillmoor")
set(CPACK_PACKAGE_CONTACT "Quillmoor <games@quillmoor.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D car-parking and city-driving game")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL game)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries come from dpkg-shlibdeps; the interface font is read from its Debian path.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "3D car-parking and city-driving game
 Park cars in tight bays before the countdown runs out, tow a trailer through gates,
 or drive freely through a generated city with traffic by day and at night.")
include(CPack)
