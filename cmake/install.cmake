# Installing and packaging.
#
# The programs keep the shape they have in the build tree: one program folder
# (<prefix>/lib/swx9k41) holding swx9k41, swx9k41-cli, the updater Ethernet_Update, the device
# simulator x9k41-sim, the OPC UA search library and LANGUAGE/. <prefix>/bin holds links to the two
# programs a user starts. An installed program folder is read-only, so the program writes its
# settings and projects into the user's own folder (src/project/workspace_folder.h).
#
#   cmake --install build/release --prefix /usr        (or: cpack in build/release for a .deb)
include(GNUInstallDirs)

set(SWX_INSTALL_PROGRAM_DIR "lib/swx9k41" CACHE STRING "Program folder, relative to the install prefix")

# The programs find the search library beside themselves.
set_target_properties(swx9k41 swx9k41-cli Ethernet_Update x9k41-sim PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS swx9k41 swx9k41-cli Ethernet_Update x9k41-sim
        RUNTIME DESTINATION ${SWX_INSTALL_PROGRAM_DIR} COMPONENT programs)
install(TARGETS opcua_search
        LIBRARY DESTINATION ${SWX_INSTALL_PROGRAM_DIR} NAMELINK_SKIP COMPONENT programs
        RUNTIME DESTINATION ${SWX_INSTALL_PROGRAM_DIR} COMPONENT programs)
install(FILES ${CMAKE_SOURCE_DIR}/opcua_search/include/opcua_search.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT programs)
# Marks the program as installed: it then writes into each user's own folder, also when run by
# the superuser, whose program folder is writable.
file(WRITE ${CMAKE_BINARY_DIR}/INSTALLED
     "This program was installed from a package: it keeps its settings and projects in each user's own folder.\n")
install(FILES ${CMAKE_BINARY_DIR}/INSTALLED DESTINATION ${SWX_INSTALL_PROGRAM_DIR} COMPONENT programs)
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/LANGUAGE DESTINATION ${SWX_INSTALL_PROGRAM_DIR} COMPONENT programs)

# Links in <prefix>/bin, relative so that they hold under DESTDIR and in the package.
foreach(program swx9k41 swx9k41-cli)
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(CREATE_LINK \"../${SWX_INSTALL_PROGRAM_DIR}/${program}\" \"\${bin}/${program}\" SYMBOLIC)
    message(STATUS \"Installing: \${bin}/${program} -> ../${SWX_INSTALL_PROGRAM_DIR}/${program}\")"
    COMPONENT programs)
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/resources/swx9k41.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT programs)
install(FILES ${CMAKE_SOURCE_DIR}/resources/swx9k41.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT programs)

# The Debian package. Its dependencies are the Debian packages of the libraries the programs are
# linked with (found by dpkg-shlibdeps), and the Qt platform plugins the window needs at run time.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "swx9k41")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Brontel")
set(CPACK_PACKAGE_CONTACT "Brontel <support@brontel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configurator for the X9K41 OPC UA client / CANopen converter")
set(CPACK_PACKAGE_DESCRIPTION
    "Creates and edits the converter's configurations (communication parameters, OPC UA servers and
variables, CANopen SDO and PDO rules), writes the EDS file, compiles the configuration into the
device's banks and hands them to the updater. Includes swx9k41-cli for scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds the search library in the program folder of the staging tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/bin")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_STRIP_FILES ON)
include(CPack)
