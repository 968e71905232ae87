# Install rules and the two Debian packages. Everything installed finds what it needs relative to
# its own place ($ORIGIN run paths, the host's plug-in folder), so nothing points back at the build
# folder and a package can be installed under any prefix.
#
#   <libdir>/libnimbo-platform.so                the platform library hosts link against
#   <libdir>/nimbo/                              the browser's folder: libDovezIduve3.so,
#                                                nimbo-host, OrbLogin.so, SignHelper.so and
#                                                their signatures
#   <bindir>/nimbo-host -> ../<libdir>/nimbo/nimbo-host
#   <bindir>/NimboNotify, <bindir>/orb-server
#   <includedir>/DovezIduve3, <includedir>/nimbo, <libdir>/pkgconfig/nimbo-plugin.pc
#   <libdir>/orb-server/libnimbo-platform.so     orb-server's own copy, so the server package
#                                                stands alone
#   lib/systemd/system/orb-server.service, <sysconfdir>/orb-server/
include(GNUInstallDirs)

set(NIMBO_INSTALL_PLUGINDIR "${CMAKE_INSTALL_LIBDIR}/nimbo")
set(NIMBO_INSTALL_SERVER_LIBDIR "${CMAKE_INSTALL_LIBDIR}/orb-server")
# A Debian system keeps its settings in /etc, not /usr/etc.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(NIMBO_INSTALL_SERVER_CONFDIR "${CMAKE_INSTALL_FULL_SYSCONFDIR}/orb-server")
else()
    set(NIMBO_INSTALL_SERVER_CONFDIR "${CMAKE_INSTALL_SYSCONFDIR}/orb-server")
endif()
set(NIMBO_SERVER_CONFDIR "${CMAKE_INSTALL_FULL_SYSCONFDIR}/orb-server")
set(NIMBO_SERVER_DATADIR "/var/lib/orb-server")

function(nimbo_relative_path out from to)
    file(RELATIVE_PATH path "/${from}" "/${to}")
    set(${out} "${path}" PARENT_SCOPE)
endfunction()
nimbo_relative_path(NIMBO_PLUGIN_TO_LIB ${NIMBO_INSTALL_PLUGINDIR} ${CMAKE_INSTALL_LIBDIR})
nimbo_relative_path(NIMBO_BIN_TO_LIB ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_LIBDIR})
nimbo_relative_path(NIMBO_BIN_TO_PLUGIN ${CMAKE_INSTALL_BINDIR} ${NIMBO_INSTALL_PLUGINDIR})
nimbo_relative_path(NIMBO_BIN_TO_SERVER_LIB ${CMAKE_INSTALL_BINDIR} ${NIMBO_INSTALL_SERVER_LIBDIR})

# Run paths of the installed files. A signed sibling is built with its installed run path, so the
# file that is installed is byte for byte the one the build signed.
set_target_properties(nimbo-platform PROPERTIES INSTALL_RPATH "")
set_target_properties(DovezIduve3 nimbo-host PROPERTIES
    INSTALL_RPATH "$ORIGIN/${NIMBO_PLUGIN_TO_LIB}")
set_target_properties(OrbLogin PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN:$ORIGIN/${NIMBO_PLUGIN_TO_LIB}")
set_target_properties(SignHelper PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "")
set_target_properties(NimboNotify PROPERTIES INSTALL_RPATH "$ORIGIN/${NIMBO_BIN_TO_LIB}")
set_target_properties(orb-server PROPERTIES INSTALL_RPATH "$ORIGIN/${NIMBO_BIN_TO_SERVER_LIB}")

# The client: plug-in, platform library, host, siblings, notification program, headers.
install(TARGETS nimbo-platform LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT client)
install(TARGETS DovezIduve3 OrbLogin SignHelper LIBRARY DESTINATION ${NIMBO_INSTALL_PLUGINDIR}
        COMPONENT client)
install(FILES ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/OrbLogin.so.sig
              ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/SignHelper.so.sig
        DESTINATION ${NIMBO_INSTALL_PLUGINDIR} COMPONENT client)
install(TARGETS nimbo-host RUNTIME DESTINATION ${NIMBO_INSTALL_PLUGINDIR} COMPONENT client)
install(TARGETS NimboNotify RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
# The host finds the plug-in beside its own executable, as a browser does, so the command on the
# path is a link into the plug-in folder.
install(CODE "
    set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bindir}\")
    message(STATUS \"Installing: \${bindir}/nimbo-host\")
    file(CREATE_LINK \"${NIMBO_BIN_TO_PLUGIN}/nimbo-host\" \"\${bindir}/nimbo-host\" SYMBOLIC)
    " COMPONENT client)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/include/nimbo
                  ${PROJECT_SOURCE_DIR}/plugin/include/DovezIduve3
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT client)
nimbo_relative_path(NIMBO_PC_TO_PREFIX "${CMAKE_INSTALL_LIBDIR}/pkgconfig" "")
string(REGEX REPLACE "/$" "" NIMBO_PC_TO_PREFIX "${NIMBO_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/nimbo-plugin.pc.in
               ${PROJECT_BINARY_DIR}/packaging/nimbo-plugin.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/nimbo-plugin.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT client)

# The server: orb-server with its own platform library, its service and its settings.
install(TARGETS orb-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
install(TARGETS nimbo-platform LIBRARY DESTINATION ${NIMBO_INSTALL_SERVER_LIBDIR} COMPONENT server)
# The unit names the installed program and settings, so it is written for the prefix of each
# install; the copy in the build folder names the configured prefix, for checking.
set(NIMBO_SERVER_PROGRAM "${CMAKE_INSTALL_FULL_BINDIR}/orb-server")
configure_file(${PROJECT_SOURCE_DIR}/packaging/orb-server.service.in
               ${PROJECT_BINARY_DIR}/packaging/orb-server.service @ONLY)
install(CODE "
    set(NIMBO_SERVER_DATADIR \"${NIMBO_SERVER_DATADIR}\")
    set(NIMBO_SERVER_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/orb-server\")
    set(NIMBO_SERVER_CONFDIR \"${NIMBO_INSTALL_SERVER_CONFDIR}\")
    if(NOT IS_ABSOLUTE \"\${NIMBO_SERVER_CONFDIR}\")
        set(NIMBO_SERVER_CONFDIR \"\${CMAKE_INSTALL_PREFIX}/\${NIMBO_SERVER_CONFDIR}\")
    endif()
    set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/orb-server.service\")
    message(STATUS \"Installing: \${unit}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/packaging/orb-server.service.in\" \"\${unit}\" @ONLY)
    " COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/orb-server.ini
              ${PROJECT_SOURCE_DIR}/packaging/service.conf
        DESTINATION ${NIMBO_INSTALL_SERVER_CONFDIR} COMPONENT server)

# Debian packages: cpack -G DEB in the build folder makes doveziduve3_<version>_<arch>.deb and
# orb-server_<version>_<arch>.deb. They install under the configured prefix (configure with
# -DCMAKE_INSTALL_PREFIX=/usr for a system package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME doveziduve3)
set(CPACK_PACKAGE_VERSION ${NIMBO_PLUGIN_VERSION})
set(CPACK_PACKAGE_CONTACT "DovezIduve3 developers <doveziduve3@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME doveziduve3)
set(CPACK_DEBIAN_CLIENT_DESCRIPTION
"account plug-in for a web browser, with a replacement host
libDovezIduve3.so gives a browser's user an account: login, saved accounts,
registration, backup and restore of browser data, sign-in and notices. The
package brings the plug-in, its platform library and headers, the replacement
host nimbo-host, the sibling modules and the notification program NimboNotify.")
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "fonts-wqy-microhei")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME orb-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_DESCRIPTION
"reference account server for the DovezIduve3 plug-in
orb-server serves every endpoint the plug-in talks to over HTTP and HTTPS,
with SQLite storage. The package runs it as a systemd service under its own
system user, with its data in ${NIMBO_SERVER_DATADIR} and its settings in
${NIMBO_SERVER_CONFDIR}.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA)
foreach(script conffiles postinst prerm postrm)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/deb/orb-server/${script}.in
                   ${PROJECT_BINARY_DIR}/packaging/deb/orb-server/${script} @ONLY)
    list(APPEND CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
         ${PROJECT_BINARY_DIR}/packaging/deb/orb-server/${script})
endforeach()
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
