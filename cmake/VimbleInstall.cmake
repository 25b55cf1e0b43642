# Install rules of the program and its desktop files, and its Debian package (CPack). Included
# after the targets exist.
include(GNUInstallDirs)

# The modules sit in a folder of their own; the program finds them relative to its own folder,
# so an installed tree works wherever it is put (DESTDIR, another prefix).
set(VIMBLE_INSTALL_MODULEDIR "lib/vimble" CACHE STRING
    "Folder of the program's modules, relative to the prefix")
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${VIMBLE_INSTALL_MODULEDIR}")
    message(FATAL_ERROR "CMAKE_INSTALL_BINDIR and VIMBLE_INSTALL_MODULEDIR must be relative to "
        "the prefix")
endif()
file(RELATIVE_PATH vimble_modules_from_program "/prefix/${CMAKE_INSTALL_BINDIR}"
    "/prefix/${VIMBLE_INSTALL_MODULEDIR}")
target_compile_definitions(PlatformModules PRIVATE
    VIMBLE_MODULE_DIR_FROM_PROGRAM="${vimble_modules_from_program}")

install(TARGETS vimble RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS vimble-media vimble-network LIBRARY DESTINATION ${VIMBLE_INSTALL_MODULEDIR})

# The launcher entry and the software-centre metadata.
set(vimble_data ${PROJECT_SOURCE_DIR}/data)
string(TIMESTAMP VIMBLE_RELEASE_DATE "%Y-%m-%d" UTC)
set(VIMBLE_METAINFO_URL "")
if(NOT VIMBLE_UPDATE_ORIGIN STREQUAL "")
    set(VIMBLE_METAINFO_URL "  <url type=\"homepage\">${VIMBLE_UPDATE_ORIGIN}/</url>\n")
endif()
configure_file(${vimble_data}/app.orlin.vimble.desktop.in
    ${PROJECT_BINARY_DIR}/data/${VIMBLE_APP_ID}.desktop @ONLY)
configure_file(${vimble_data}/app.orlin.vimble.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/data/${VIMBLE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/${VIMBLE_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/data/${VIMBLE_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The app icon in the hicolor theme: the kit's own drawing, scalable and rendered at the sizes
# launchers and panels ask for.
set(vimble_icon ${PROJECT_SOURCE_DIR}/src/OrlinUI/app-icon.svg)
install(FILES ${vimble_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${VIMBLE_APP_ID}.svg)
find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
add_executable(render-icon ${PROJECT_SOURCE_DIR}/tools/render-icon/main.cpp)
target_link_libraries(render-icon PRIVATE Qt6::Gui Qt6::Svg vimble_warnings)
set(vimble_icon_pngs)
foreach(side 16 24 32 48 64 96 128 256 512)
    set(png ${PROJECT_BINARY_DIR}/data/icons/${side}/${VIMBLE_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/data/icons/${side}
        COMMAND render-icon ${vimble_icon} ${side} ${png}
        DEPENDS render-icon ${vimble_icon}
        COMMENT "Rendering the app icon at ${side} pixels" VERBATIM)
    list(APPEND vimble_icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps)
endforeach()
add_custom_target(vimble-icons ALL DEPENDS ${vimble_icon_pngs})

# The Debian package: scripts/package builds it from a build tree. Installing builds only what
# is installed, not the tests and tools as well.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vimble)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orlin")
set(CPACK_PACKAGE_CONTACT "Vimble developers <vimble@orlin.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray screenshot and screen-recording tool for X11")
set(CPACK_PACKAGE_DESCRIPTION "Vimble lives in the tray. Global hot keys capture the whole \
screen, an area or a window, or record the screen or an area as MP4. New captures wait on a shelf; \
an annotation editor marks them up.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# A build with debug info ships without it.
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program opens at run time rather than links, which dpkg-shlibdeps cannot see: the X11
# platform plugin, the sound server's client, the capture sound's player, JPEG, WebP and GIO; and
# what it runs: the settings tool that reads the desktop's colour scheme and keys.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libpulse0, libcanberra0, libjpeg62-turbo, libwebp7, libglib2.0-0, libglib2.0-bin")
include(CPack)
