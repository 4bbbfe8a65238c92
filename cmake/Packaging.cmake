# `make package`: a Debian package of the three programs and what they
# deliver. Programs in /usr/bin, the privileged helper in
# /usr/libexec/ziv-search, everything else in /usr/share.
include(GNUInstallDirs)

set(ZIV_SHARE ${CMAKE_INSTALL_DATADIR}/ziv-search)
set(ZIV_PACKAGE_FILES ${PROJECT_SOURCE_DIR}/resources/package)

install(TARGETS ziv-search ziv-cli ziv-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Not on PATH: the programs start it as ../libexec/ziv-search/ziv-netadmin
# from their own folder. postinst gives it its group, mode and capabilities.
install(TARGETS ziv-netadmin RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/ziv-search)
# Found there through ../share/ziv-search from the executables.
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/signal DESTINATION ${ZIV_SHARE})
install(FILES ${ZIV_DELIVERED_MANAGEMENT_DATABASE} DESTINATION ${ZIV_SHARE})
# For the metrics page: read by Prometheus and Grafana from here, not by the programs.
install(FILES ${PROJECT_SOURCE_DIR}/resources/monitoring/ziv-management-alerts.yml
              ${PROJECT_SOURCE_DIR}/resources/monitoring/ziv-management-dashboard.json
        DESTINATION ${ZIV_SHARE}/monitoring)

# Debian wants manual pages and the changelog compressed, reproducibly (-n).
set(ZIV_COMPRESSED_DIR ${CMAKE_BINARY_DIR}/package-files)
set(ZIV_COMPRESSED)
foreach(source IN ITEMS man/ziv-search.1 man/ziv-cli.1 man/ziv-sim.1 package/changelog)
  get_filename_component(name ${source} NAME)
  set(output ${ZIV_COMPRESSED_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${ZIV_COMPRESSED_DIR}
                     COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/resources/${source} > ${output}
                     DEPENDS ${PROJECT_SOURCE_DIR}/resources/${source})
  list(APPEND ZIV_COMPRESSED ${output})
endforeach()
add_custom_target(package_files ALL DEPENDS ${ZIV_COMPRESSED})
# Everything the package holds, and nothing more: `make package` builds this,
# then runs cpack, so that no test or benchmark is built for a package.
add_custom_target(package_contents)
add_dependencies(package_contents ziv-search ziv-cli ziv-sim ziv-netadmin signal_pictures management_database
                 package_files)
install(FILES ${ZIV_COMPRESSED_DIR}/ziv-search.1.gz ${ZIV_COMPRESSED_DIR}/ziv-cli.1.gz ${ZIV_COMPRESSED_DIR}/ziv-sim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZIV_COMPRESSED_DIR}/changelog.gz ${ZIV_PACKAGE_FILES}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ziv-search)

# Disabled after install: postinst makes its user, the README how to start it.
install(FILES ${PROJECT_SOURCE_DIR}/resources/systemd/ziv-management.service
        DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/resources/completion/ziv-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/com.brellic.ZivSearch.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/ziv-search.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/com.brellic.ZivSearch.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ziv-search)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "ZIV Search Utility developers <ziv-search@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find and configure ZIV industrial wireless devices")
set(CPACK_PACKAGE_DESCRIPTION
    "Finds ZIV devices on the local network without knowing their addresses\nand configures many of them at once. A desktop program (ziv-search),\nits command-line twin (ziv-cli) and a device simulator (ziv-sim).")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# postinst makes the helper's group and the service's user (addgroup,
# adduser) and gives the helper its capabilities (setcap); prerm stops the
# service on removal; postrm removes the group on purge. libsystemd0:
# ziv-cli loads it when it runs as a service (dlopen), which dpkg-shlibdeps
# cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin, adduser, libsystemd0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${ZIV_PACKAGE_FILES}/postinst ${ZIV_PACKAGE_FILES}/prerm
    ${ZIV_PACKAGE_FILES}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
